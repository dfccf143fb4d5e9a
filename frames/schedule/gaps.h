#pragma once

#include <QDate>
#include <cstdint>
#include <vector>

#include "schedule.h"

// Where a recorder's archive has holes: spans of each day in which the camera was off, and
// frames lost here and there. Pure: decided by the stamp alone, so every run of the same
// settings, at disk speed or live, resumed or not, leaves out the same frames.

// What became of a stamp of the schedule.
enum class StampFate {
    Written,
    Off,      // in a span of the day the camera is off
    Dropped,  // lost at random
    Skipped,  // live: its time had passed at its turn
    // Live: written again when the clock, stepped back, showed its time again, replacing the
    // frame written before.
    Rewritten,
    Planned,  // an estimate's: the run would write it
};

// A span of each day's local time, in seconds from midnight, its end exclusive.
struct OffSpan {
    std::int32_t from = 0;
    std::int32_t to = 0;
};

struct FrameGaps {
    std::vector<OffSpan> off;
    int dropPercent = 0;  // 0 to 100
    std::uint32_t seed = 0;

    bool Any() const { return !off.empty() || dropPercent > 0; }
    // Written, Off or Dropped; off comes first, and whether a stamp is dropped does not depend
    // on the spans, so an --off added leaves out no other frame.
    StampFate FateOf(const QDate& date, const FrameStamp& stamp) const;
};
