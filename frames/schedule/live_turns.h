#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gaps.h"
#include "schedule.h"

// One turn of a live run: a stamp of a day and one instant at which the clock shows it.
struct LiveTurn {
    int day = 0;
    FrameStamp stamp;
    std::int64_t at = 0;
    StampFate fate = StampFate::Written;  // or Off, Dropped: a turn only waited for
    std::size_t nextWritten = 0;          // in its day's turns: the first at or after it written
};

// A live run's turns from `from` on, over its days, in the order of their instants. Holds the
// settings and gaps by reference.
class LiveTurns {
public:
    LiveTurns(const RunSettings& settings, int days, std::int64_t from, const FrameGaps& gaps);

    // The turn `ahead` turns on from the current one (0, 1), or nullptr past the last.
    const LiveTurn* Peek(std::size_t ahead = 0) const;

    // The first turn from `ahead` turns on whose frame is written, within this day and the next;
    // nullptr when none is.
    const LiveTurn* NextWritten(std::size_t ahead) const;

    void Advance();

private:
    int Fill(int day, std::vector<LiveTurn>& turns) const;

    const RunSettings& m_settings;
    int m_days;
    std::int64_t m_from;
    const FrameGaps& m_gaps;
    std::vector<LiveTurn> m_today;
    std::vector<LiveTurn> m_next;
    int m_day = 0;      // of m_today
    int m_nextDay = 0;  // of m_next
    std::size_t m_index = 0;
};

// A live run's frames from `from` (ns since the epoch) on, over `days` dates: one for each
// instant at which the local clock shows a stamp of the schedule, by the zone's rules. None for
// the stamps the clocks spring forward over, two for those of an hour they fall back over.
// Only the stamps `gaps` leave in.
std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from,
                             const FrameGaps& gaps = {});
