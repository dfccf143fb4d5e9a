#include "local_instants.h"

#include <algorithm>
#include <utility>

std::int64_t UtcOffsetAt(std::time_t instant) {
    std::tm local{};
    return localtime_r(&instant, &local) != nullptr ? local.tm_gmtoff : 0;
}

LocalInstants::Of2 LocalInstants::Of(const FrameStamp& stamp) {
    if (stamp.hour != m_hour) EnterHour(stamp.hour);
    const std::time_t shown = m_hourShown + stamp.minute * 60 + stamp.second;
    Of2 result;
    if (m_steady) {
        result.count = 1;
        result.ns[0] = (shown - m_offset) * kNsPerSecond;
        return result;
    }
    for (const std::int64_t offset : m_offsets) {
        const std::time_t instant = shown - offset;
        if (instant + UtcOffsetAt(instant) != shown) continue;  // not shown at that offset
        if (result.count > 0 && result.ns[0] == instant * kNsPerSecond) continue;
        result.ns[result.count++] = instant * kNsPerSecond;
        if (result.count == 2) break;
    }
    if (result.count == 2 && result.ns[1] < result.ns[0]) std::swap(result.ns[0], result.ns[1]);
    return result;
}

std::int64_t LocalInstants::Earliest(const FrameStamp& stamp) {
    const Of2 of = Of(stamp);
    if (of.count > 0) return of.ns[0];
    // In the gap the clocks spring forward over: within the last second before the change, in
    // the order of the stamps, so that sorting by time keeps the hours apart and no other frame
    // has the same instant.
    const std::time_t shown = m_hourShown + stamp.minute * 60 + stamp.second;
    const std::int64_t before = m_offsets[0];
    const std::int64_t gap = std::max<std::int64_t>(m_offsets[2] - before, 1);
    std::time_t low = shown - m_offsets[2];  // before the change
    std::time_t high = shown - before;       // after it
    while (high - low > 1) {
        const std::time_t middle = low + (high - low) / 2;
        (UtcOffsetAt(middle) == before ? low : high) = middle;
    }
    const std::int64_t into = std::clamp<std::int64_t>(shown - (high + before), 0, gap - 1);
    return (std::int64_t(high) - 1) * kNsPerSecond + (into + 1) * kNsPerSecond / (gap + 1);
}

void LocalInstants::EnterHour(int hour) {
    m_hour = hour;
    std::tm fields{};
    fields.tm_year = m_date.year() - 1900;
    fields.tm_mon = m_date.month() - 1;
    fields.tm_mday = m_date.day();
    fields.tm_hour = hour;
    m_hourShown = timegm(&fields);  // the clock face's reading, counted as if it were UTC
    // The offsets in force within a day either side; all one: no change near this hour.
    m_offsets = {UtcOffsetAt(m_hourShown - 86400), UtcOffsetAt(m_hourShown),
                 UtcOffsetAt(m_hourShown + 86400)};
    m_steady = m_offsets[0] == m_offsets[1] && m_offsets[1] == m_offsets[2];
    m_offset = m_offsets[1];
}
