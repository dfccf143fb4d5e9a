#pragma once

#include <QDate>
#include <array>
#include <compare>
#include <cstdint>
#include <ctime>

#include "schedule.h"

inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerSecond = 1000 * kNsPerMs;

// A stamp's instant over the whole calendar a run takes (0100-01-01 to 9999-12-31): seconds since
// the epoch and the nanoseconds into that second. 64-bit nanoseconds alone reach only 1677 to
// 2262.
struct Instant {
    std::int64_t seconds = 0;
    std::int32_t nanos = 0;  // 0 to 999'999'999

    // From nanoseconds since the epoch (a clock's reading).
    static Instant OfNs(std::int64_t ns) {
        std::int64_t seconds = ns / kNsPerSecond;
        std::int64_t rest = ns % kNsPerSecond;
        if (rest < 0) {
            --seconds;
            rest += kNsPerSecond;
        }
        return {seconds, std::int32_t(rest)};
    }
    friend auto operator<=>(const Instant&, const Instant&) = default;
};

// The zone's offset from UTC at `instant`, in seconds (0 when the zone cannot tell).
std::int64_t UtcOffsetAt(std::time_t instant);

// The instants at which the local clock shows a date's stamps, by the zone's rules: none in the
// gap where the clocks spring forward, two (in order) in an hour they fall back over. The one
// source of a stamp's instant: the names and their check, the file times, EXIF and tIME, and the
// live turns all read it. The zone is asked a few times an hour, and for each stamp only in hours
// near a change.
class LocalInstants {
public:
    explicit LocalInstants(const QDate& date);

    // A live run's, in nanoseconds since the epoch: the dates near the clock's.
    struct Of2 {
        int count = 0;
        std::int64_t ns[2] = {0, 0};
    };
    Of2 Of(const FrameStamp& stamp) const;

    // The instant a frame of the stamp is dated at disk speed: the first at which the clock
    // shows it; for one the clocks spring forward over, within the last second before the change
    // (that second's start plus its offset into the gap, in (gap + 1)ths of the second), so that
    // sorting by time keeps the hours apart and no two frames share an instant.
    Instant Earliest(const FrameStamp& stamp) const;

    // Whether the zone keeps one offset from the day before to the day after: then every stamp's
    // instant is its reading less Offset().
    bool Steady() const { return m_daySteady; }
    std::int64_t Offset() const { return m_dayOffset; }

private:
    void EnterHour(int hour) const;
    // The instants at which the clock shows the stamp, in seconds, in order; `shown` its reading
    // counted as if it were UTC.
    int Seconds(const FrameStamp& stamp, std::time_t& shown, std::int64_t* seconds) const;

    QDate m_date;
    std::time_t m_midnightShown = 0;
    bool m_daySteady = true;
    std::int64_t m_dayOffset = 0;
    mutable int m_hour = -1;
    mutable std::time_t m_hourShown = 0;
    mutable std::array<std::int64_t, 3> m_offsets{};
    mutable bool m_steady = true;
    mutable std::int64_t m_offset = 0;
};
