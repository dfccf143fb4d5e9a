#include "live_clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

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
                // An absolute wait on the real-time clock (a futex wait on CLOCK_REALTIME), so a
                // step of the clock moves the wake-up with it. Nothing ever notifies it.
                static std::mutex mutex;
                static std::condition_variable never;
                std::unique_lock lock(mutex);
                never.wait_until(lock,
                                 Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::nanoseconds(deadline))));
            }};
}

std::int64_t LiveStart(const LiveClock& clock) { return clock.now() + kFolderLeadNs; }
