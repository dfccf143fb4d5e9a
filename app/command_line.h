#pragma once

#include <QDate>
#include <QLocale>
#include <functional>
#include <string>
#include <vector>

#include "free_space.h"
#include "run.h"
#include "terminal_ui.h"

// A second way in, for scripts: the window's run from options, through the same estimate and run
// code, with the boxes' texts on the terminal. Never opens a window. Grows beyond the window: a
// run of several days, and a live camera that writes each frame at its own time.

// What each means is said once, in --help (and the README).
enum ExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitRefused = 3,
    kExitSignalBase = 128,  // + the signal that stopped the run
};

struct CommandLineContext {
    TerminalStreams streams;
    std::function<std::string()> programFolder;  // the default output root, ending in '/'
    FreeSpaceSource freeSpace;  // of every disk the run's dates go to
    QLocale locale;  // texts and the caption face, as the window takes them
    std::function<QDate()> today;
    LiveClock clock;  // the real-time clock a live run records by
    FileCalls fileCalls = SystemFileCalls();
};

// Opens /dev/null (read-only, so that writes there fail and are reported) on standard input,
// output or error where one is closed, so that no file the program opens later takes its
// number. Call first, before anything opens a file.
void KeepStandardStreamsOpen();

// The real streams, this program's folder and disk, the system's locale and clocks.
CommandLineContext SystemCommandLineContext();

// `arguments` as argv, bytes as given, the program's name first. Returns an ExitStatus. SIGINT,
// SIGTERM and SIGHUP end a run after the frame being written while it lasts.
int RunCommandLine(const std::vector<std::string>& arguments, const CommandLineContext& context);
