#pragma once

#include <cstdint>
#include <functional>

// The real-time clock a live run writes by, in nanoseconds since the epoch.
struct LiveClock {
    std::function<std::int64_t()> now;
    // Returns at `deadline` on the clock (an absolute deadline), or earlier: a signal, or the
    // clock set meanwhile. The run asks the time again, so a step moves nothing but the wait.
    std::function<void(std::int64_t deadline)> sleepUntil;
};
LiveClock SystemLiveClock();

// A live stamp whose wait ended this late is skipped, not written late.
constexpr std::int64_t kLiveLateNs = 500'000'000;

// The earliest instant a live run that starts now may write its first frame at: a second on, so
// that the folders made for it are there well before it.
std::int64_t LiveStart(const LiveClock& clock);
