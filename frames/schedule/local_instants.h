#pragma once

#include <QDate>
#include <array>
#include <cstdint>
#include <ctime>

#include "schedule.h"

inline constexpr std::int64_t kNsPerMs = 1'000'000;
inline constexpr std::int64_t kNsPerSecond = 1000 * kNsPerMs;

// The zone's offset from UTC at `instant`, in seconds (0 when the zone cannot tell).
std::int64_t UtcOffsetAt(std::time_t instant);

// The instants at which the local clock shows a date's stamps, by the zone's rules: none in the
// gap where the clocks spring forward, two (in order) in an hour they fall back over. The zone
// is asked a few times an hour, and for each stamp only in hours near a change.
class LocalInstants {
public:
    explicit LocalInstants(const QDate& date) : m_date(date) {}

    struct Of2 {
        int count = 0;
        std::int64_t ns[2] = {0, 0};
    };

    Of2 Of(const FrameStamp& stamp);

    // The instant a frame of the stamp is dated: the first at which the clock shows it; for one
    // the clocks spring forward over, as it reads on the offset before the change.
    std::int64_t Earliest(const FrameStamp& stamp);

private:
    void EnterHour(int hour);

    QDate m_date;
    int m_hour = -1;
    std::time_t m_hourShown = 0;
    std::array<std::int64_t, 3> m_offsets{};
    bool m_steady = true;
    std::int64_t m_offset = 0;
};
