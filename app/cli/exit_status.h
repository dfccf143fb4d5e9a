#pragma once

#include <QString>
#include <csignal>

// How the program ends, as scripts read it: its exit statuses, and the signals that stop a run.
// --help prints them from here.

enum ExitStatus : int {
    kExitDone = 0,
    kExitFailed = 1,
    kExitUsage = 2,
    kExitRefused = 3,
    kExitSignalBase = 128,  // + the signal that stopped the run
};

// Each ends a run after the frame being written, as Ctrl+C does.
struct StopSignal {
    int number;
    const char* name;  // as the closing line and --help say it
};
inline constexpr StopSignal kStopSignals[] = {
    {SIGINT, "Ctrl+C"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};

// "Ctrl+C", "SIGTERM", ..., or "signal N".
QString SignalName(int signal);

// The "Exit status:" section of --help.
QString ExitStatusHelp();
