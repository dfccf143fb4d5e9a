#include "live_clock.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>

namespace {

// A live run's folders are made at least this long before the first frame that goes into them,
// so that a watcher that follows new folders has its watch on them in time.
constexpr std::int64_t kFolderLeadNs = 1'000'000'000;
constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t RealTimeNs() {
    using Clock = std::chrono::system_clock;
    return std::int64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

// The waiting thread's timer on the real-time clock: an absolute deadline, so the wait ends at
// the stamp however long the work before it took, and cancelled when the clock is set, so a step
// back ends it as a step on does. Its slack at the minimum the kernel takes (1 ns), so the wake-up
// is not put off to be merged with others.
class DeadlineTimer {
public:
    DeadlineTimer() : m_fd(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)) {
        (void)prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    }
    ~DeadlineTimer() {
        if (m_fd >= 0) ::close(m_fd);
    }
    DeadlineTimer(const DeadlineTimer&) = delete;
    DeadlineTimer& operator=(const DeadlineTimer&) = delete;

    // False when there is no timer: the caller waits another way.
    bool WaitUntil(std::int64_t deadline) const {
        if (m_fd < 0) return false;
        itimerspec at{};
        at.it_value.tv_sec = std::time_t(deadline / kNsPerSecond);
        at.it_value.tv_nsec = long(deadline % kNsPerSecond);
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) != 0)
            return errno == ECANCELED;  // the clock was set just now: the caller looks again
        // Ends at the deadline, at a setting of the clock, or at a signal (a stop).
        pollfd ready{m_fd, POLLIN, 0};
        (void)poll(&ready, 1, -1);
        std::uint64_t expiries = 0;
        (void)!::read(m_fd, &expiries, sizeof expiries);
        return true;
    }

private:
    int m_fd;
};

std::int64_t SteadyNs() {
    using Clock = std::chrono::steady_clock;
    return std::int64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
            .count());
}

}  // namespace

LiveClock SystemLiveClock() {
    return {RealTimeNs, [](std::int64_t deadline) {
                thread_local const DeadlineTimer timer;
                if (deadline <= RealTimeNs() || timer.WaitUntil(deadline)) return;
                // No timer to be had: a relative wait that a signal ends early, for what is left;
                // the run asks for a few hundred ms at most and reads the clock again after it.
                const std::int64_t left = deadline - RealTimeNs();
                if (left <= 0) return;
                timeval wait{std::time_t(left / kNsPerSecond),
                             suseconds_t(left % kNsPerSecond / 1000)};
                select(0, nullptr, nullptr, nullptr, &wait);
            },
            SteadyNs};
}

std::int64_t LiveStart(const LiveClock& clock, int patternLevels) {
    const std::int64_t pattern = patternLevels >= 0 ? (patternLevels + 1) * kPatternFolderGapNs : 0;
    return clock.now() + kFolderLeadNs + pattern;
}
