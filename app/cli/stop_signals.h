#pragma once

#include <csignal>
#include <iterator>

#include "exit_status.h"

// The command line's stop signals (kStopSignals): while a StopSignals lives, each is noted, not
// fatal, so that the run ends after the frame being written; SIGPIPE is ignored, so that a
// reader of standard output that went away is an output error, not the end of the program in
// the middle of a frame. One at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The last stop signal received since construction, or 0.
    static int Received();

private:
    struct sigaction m_previous[std::size(kStopSignals)]{};
    struct sigaction m_previousPipe {};
};

// Opens /dev/null (read-only, so that writes there fail and are reported) on standard input,
// output or error where one is closed, so that no file the program opens later takes its
// number. Call first, before anything opens a file.
void KeepStandardStreamsOpen();
