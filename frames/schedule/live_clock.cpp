#include "live_clock.h"

#include <sys/select.h>

#include <chrono>
#include <ctime>

namespace {

// A live run's folders are made at least this long before the first frame that goes into them,
// so that a watcher that follows new folders has its watch on them in time.
constexpr std::int64_t kFolderLeadNs = 1'000'000'000;

}  // namespace

LiveClock SystemLiveClock() {
    using Clock = std::chrono::system_clock;
    return {[] {
                return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        Clock::now().time_since_epoch())
                                        .count());
            },
            [](std::int64_t deadline) {
                // A wait on the steady clock for what is left: the run asks for a few hundred ms
                // at most and reads the real-time clock again after it, so a step of it, a
                // suspend or a slew is seen within that, however the clock is kept.
                const std::int64_t left =
                    deadline - std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                Clock::now().time_since_epoch())
                                                .count());
                if (left <= 0) return;
                // select(2): a relative wait that a signal ends early, as a stop needs.
                timeval wait{std::time_t(left / 1'000'000'000),
                             suseconds_t(left % 1'000'000'000 / 1000)};
                select(0, nullptr, nullptr, nullptr, &wait);
            }};
}

std::int64_t LiveStart(const LiveClock& clock) { return clock.now() + kFolderLeadNs; }
