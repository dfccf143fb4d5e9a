#pragma once

#include <cstdint>
#include <functional>

// The real-time clock a live run writes by, in nanoseconds since the epoch.
struct LiveClock {
    std::function<std::int64_t()> now;
    // Returns at `deadline` on the clock (an absolute deadline), or earlier: a signal, or the
    // clock set meanwhile. The run asks the time again, so a step moves nothing but the wait.
    std::function<void(std::int64_t deadline)> sleepUntil;
    // A clock no step moves, in nanoseconds, for the time between two things the run does (a
    // folder and the next inside it); none: `now`.
    std::function<std::int64_t()> steady = {};

    std::int64_t Steady() const { return steady ? steady() : now(); }
};
LiveClock SystemLiveClock();

// A live stamp whose wait ended this late is skipped, not written late.
constexpr std::int64_t kLiveLateNs = 500'000'000;

// Between two levels of a names pattern's first folders, made one inside the other before a
// live run's first frame.
inline constexpr std::int64_t kPatternFolderGapNs = 500'000'000;

// The earliest instant a live run that starts now may write its first frame at: a second on, so
// that the folders made for it are there well before it; with a names pattern of
// `patternLevels` folder levels (-1: none), a pattern folder gap more for each level and one
// more. The estimate counts from it as the run does, so the count shown is the count run.
std::int64_t LiveStart(const LiveClock& clock, int patternLevels = -1);
