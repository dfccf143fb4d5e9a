#include "local_instants.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// A date's clock face reading at `hour`, counted as if it were UTC.
std::time_t ShownAt(const QDate& date, int hour) {
    std::tm fields{};
    fields.tm_year = date.year() - 1900;
    fields.tm_mon = date.month() - 1;
    fields.tm_mday = date.day();
    fields.tm_hour = hour;
    return timegm(&fields);
}

}  // namespace

std::int64_t UtcOffsetAt(std::time_t instant) {
    std::tm local{};
    return localtime_r(&instant, &local) != nullptr ? local.tm_gmtoff : 0;
}

LocalInstants::LocalInstants(const QDate& date)
    : m_date(date), m_midnightShown(ShownAt(date, 0)) {
    // From the day before to the day after: what any of its hours sees a day either side of it.
    std::int64_t offsets[4];
    for (int i = 0; i < 4; ++i) offsets[i] = UtcOffsetAt(m_midnightShown + (i - 1) * kDaySeconds);
    m_daySteady = offsets[0] == offsets[1] && offsets[1] == offsets[2] && offsets[2] == offsets[3];
    m_dayOffset = offsets[1];
}

int LocalInstants::Seconds(const FrameStamp& stamp, std::time_t& shown,
                           std::int64_t* seconds) const {
    if (stamp.hour != m_hour) EnterHour(stamp.hour);
    shown = m_hourShown + stamp.minute * 60 + stamp.second;
    if (m_steady) {
        seconds[0] = shown - m_offset;
        return 1;
    }
    int count = 0;
    for (const std::int64_t offset : m_offsets) {
        const std::time_t instant = shown - offset;
        if (instant + UtcOffsetAt(instant) != shown) continue;  // not shown at that offset
        if (count > 0 && seconds[0] == instant) continue;
        seconds[count++] = instant;
        if (count == 2) break;
    }
    if (count == 2 && seconds[1] < seconds[0]) std::swap(seconds[0], seconds[1]);
    return count;
}

LocalInstants::Of2 LocalInstants::Of(const FrameStamp& stamp) const {
    std::time_t shown = 0;
    std::int64_t seconds[2] = {0, 0};
    Of2 result;
    result.count = Seconds(stamp, shown, seconds);
    for (int i = 0; i < result.count; ++i) result.ns[i] = seconds[i] * kNsPerSecond;
    return result;
}

Instant LocalInstants::Earliest(const FrameStamp& stamp) const {
    std::time_t shown = 0;
    std::int64_t seconds[2] = {0, 0};
    if (Seconds(stamp, shown, seconds) > 0) return {seconds[0], 0};
    // In the gap the clocks spring forward over: within the last second before the change, in
    // the order of the stamps.
    const std::int64_t before = m_offsets[0];
    const std::int64_t gap = std::max<std::int64_t>(m_offsets[2] - before, 1);
    std::time_t low = shown - m_offsets[2];  // before the change
    std::time_t high = shown - before;       // after it
    while (high - low > 1) {
        const std::time_t middle = low + (high - low) / 2;
        (UtcOffsetAt(middle) == before ? low : high) = middle;
    }
    const std::int64_t into = std::clamp<std::int64_t>(shown - (high + before), 0, gap - 1);
    return {std::int64_t(high) - 1, std::int32_t((into + 1) * kNsPerSecond / (gap + 1))};
}

void LocalInstants::EnterHour(int hour) const {
    m_hour = hour;
    m_hourShown = m_midnightShown + hour * 3600;
    // The offsets in force within a day either side; all one: no change near this hour.
    m_offsets = {UtcOffsetAt(m_hourShown - kDaySeconds), UtcOffsetAt(m_hourShown),
                 UtcOffsetAt(m_hourShown + kDaySeconds)};
    m_steady = m_offsets[0] == m_offsets[1] && m_offsets[1] == m_offsets[2];
    m_offset = m_offsets[1];
}
