#pragma once

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

#include "terminal_ui.h"

// A second way in, for scripts: the window's run from options, through the same estimate and run
// code, with the boxes' texts on the terminal. Never opens a window.

enum ExitStatus : int {
    kExitDone = 0,      // frames written, or the estimate shown
    kExitFailed = 1,    // the run failed; what was written stays
    kExitUsage = 2,     // bad option or value; nothing written
    kExitRefused = 3,   // hours, free space, or the confirmation declined or not possible
    kExitInterrupted = 130,  // Ctrl+C; the frames written so far stay, every one whole
};

struct CommandLineContext {
    TerminalStreams streams;
    std::function<std::string()> programFolder;  // the default output root, ending in '/'
    // FreeSpaceKB() of the output root, or of the run's date folder when it is there.
    std::function<std::int32_t(const std::string& outputRoot, const std::string& dateFolder)>
        freeSpaceKB;
    QLocale locale;  // texts and the caption face, as the window takes them
    std::function<QDate()> today;
};

// The real streams, this program's folder and disk, the system's locale and clock.
CommandLineContext SystemCommandLineContext();

// `arguments` as argv, the program's name first. Returns an ExitStatus.
int RunCommandLine(const QStringList& arguments, const CommandLineContext& context);
