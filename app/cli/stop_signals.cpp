/*
 * Turns stop signals into a number that the run can poll, by way of one variable shared by the
 * whole process. Construction clears it and installs the handler, destruction puts back the saved
 * actions.
 */
#include "stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "exit_status.h"

namespace {

volatile std::sig_atomic_t g_received = 0;

void OnStopSignal(int signal) { g_received = signal; }

}  // namespace

StopSignals::StopSignals() {
    g_received = 0;
    struct sigaction action {};
    // sa_flags stays 0, without SA_RESTART, so a read that waits for an answer is interrupted
    // instead of resumed.
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i].number, &action, &m_previous[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &m_previousPipe);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i].number, &m_previous[i], nullptr);
    sigaction(SIGPIPE, &m_previousPipe, nullptr);
}

int StopSignals::Received() { return g_received; }

void KeepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Read-only: what the program prints there fails and is reported.
            const int null = open("/dev/null", O_RDONLY);
            // open() takes the lowest free number, often `fd` itself; closing it then would undo
            // the work.
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}
