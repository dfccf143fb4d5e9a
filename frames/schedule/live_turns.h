#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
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
    // The other pass of its stamp in an hour the clocks fall back over, or kNoTwin.
    std::size_t twin = kNoTwin;
    static constexpr std::size_t kNoTwin = std::size_t(-1);
};

// A live run's turns over its days in the order of their instants, and where the camera stands
// among them: it follows the clock, on when the clock goes on, back when it is stepped back. A
// day's turns are made when the camera comes near it, and let go once it has left it.
class LiveTurns {
public:
    // A day's turns in the order of their instants, `nextWritten` set; none when it has none.
    using DayTurns = std::function<std::vector<LiveTurn>(int day)>;

    // Standing at the first turn at or after `from`, the run's first instant.
    LiveTurns(int days, DayTurns dayTurns, std::int64_t from);
    // Those of `settings`' schedule by the zone's rules, less `gaps`; both held by reference.
    LiveTurns(const RunSettings& settings, int days, std::int64_t from, const FrameGaps& gaps);

    // Whether the two passes of an hour the clocks fall back over give a frame one name (the
    // names tell them apart by neither offset nor instant): then the second replaces the first,
    // as a step back does. True unless told.
    void SetPassesShareNames(bool share) { m_passesShareNames = share; }
    // The clock's reading when the run started: one before it is a step back, before the first
    // frame as after it.
    void SetStartReading(std::int64_t reading) { m_startReading = reading; }
    std::int64_t StartReading() const { return m_startReading; }

    // The turn the camera stands at, or nullptr past the last.
    const LiveTurn* Current() const;
    void Advance();
    // Back to the first turn at or after `now`, among the run's days (the clock stepped back).
    void SeekBack(std::int64_t now);

    // The first turn from `ahead` turns on (0, 1) whose frame is written, within this day and
    // the next that has turns; nullptr when none is.
    const LiveTurn* NextWritten(std::size_t ahead) const;
    // The first turn of the day after the current one's that has turns, or nullptr.
    const LiveTurn* FirstOfNextDay() const;

    // Whether the current turn's frame was written before in the run, under its name: its clock
    // time came again (a step back, or the second pass of an hour the clocks fall back over).
    bool WrittenBefore() const;
    // Whether the current turn was met before in the run: its frame written, counted skipped, or
    // its gap's row recorded. Met again, it is counted and recorded no more.
    bool MetBefore() const;
    // Whether the current turn lies before the run's start: a step back showed it; passed by a
    // step on, it is none of the run's business.
    bool BeforeStart() const;
    void MarkWritten();
    void MarkMet();  // passed or recorded, not written

private:
    const std::vector<LiveTurn>& Day(int day) const;
    int NextDayWithTurns(int day) const;  // m_days when none
    void SettleForward();                 // past a day's end to the next day's first turn
    void LetGo();

    enum Met : std::uint8_t { kNotMet, kPassed, kWritten };
    Met MetAt(std::size_t index) const;
    void Mark(Met met);

    int m_days;
    DayTurns m_dayTurns;
    std::int64_t m_from;
    bool m_passesShareNames = true;
    std::int64_t m_startReading = 0;
    mutable std::map<int, std::vector<LiveTurn>> m_turns;  // the days near the camera
    std::map<int, std::vector<Met>> m_met;                 // by day and turn
    int m_day = 0;
    std::size_t m_index = 0;
};

// A live run's frames from `from` (ns since the epoch) on, over `days` dates: one for each
// instant at which the local clock shows a stamp of the schedule, by the zone's rules. None for
// the stamps the clocks spring forward over, two for those of an hour they fall back over.
// Only the stamps `gaps` leave in.
std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from,
                             const FrameGaps& gaps = {});
