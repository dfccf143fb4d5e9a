#pragma once

#include <QDate>
#include <QLocale>
#include <functional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "free_space.h"
#include "message_language.h"
#include "run.h"
#include "stop_signals.h"
#include "terminal_ui.h"

// A second way in, for scripts: the window's run from options (options.h), through the same
// estimate and run code, with the boxes' texts on the terminal, each way it ends mapped to an
// exit status (exit_status.h). Never opens a window. Grows beyond the window: a run of several
// days, and a live camera that writes each frame at its own time.

struct CommandLineContext {
    TerminalStreams streams;
    std::function<std::string()> programFolder;  // the default output root, ending in '/'
    // Installed system-wide: the user's folder the tree goes to without --output, made when
    // missing, in place of programFolder.
    std::string userFolder;
    FreeSpaceSource freeSpace;                   // of every disk the run's dates go to
    QLocale locale;  // texts and the caption face, as the window takes them
    MessageTongue tongue = MessageTongue::English;  // the messages' (message_language.h)
    std::function<QDate()> today;
    LiveClock clock;  // the real-time clock a live run records by
    FileCalls fileCalls = SystemFileCalls();
    // What the run's threads are chosen from when --jobs is not given: the cores the process may
    // run on. One here; the system's in the one below.
    std::function<int()> cores = [] { return 1; };
};

// The real streams, this program's folder and disk, the system's locale and clocks.
CommandLineContext SystemCommandLineContext();

// `arguments` as argv, bytes as given, the program's name first. Returns an ExitStatus. The stop
// signals end a run after the frame being written while it lasts.
int RunCommandLine(const std::vector<std::string>& arguments, const CommandLineContext& context);
