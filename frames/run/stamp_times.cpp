/*
 * Turns schedule stamps into time fields and ISO 8601 text. A StampText writes its date once, and
 * each call of Of overwrites what follows it in the same buffer, so a returned view holds only
 * until the next call.
 */
#include "stamp_times.h"

#include <cstdio>
#include <ctime>

#include "local_instants.h"

StampTime TimeOf(const QDate& date, const FrameStamp& stamp, const Instant& instant, bool live) {
    StampTime time;
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    time.hour = stamp.hour;
    time.minute = stamp.minute;
    time.second = stamp.second;
    time.instant = instant.seconds;
    time.offsetKnown = live;
    if (live) time.offsetSeconds = std::int32_t(UtcOffsetAt(std::time_t(time.instant)));
    return time;
}

StampText::StampText(const QDate& date) {
    std::snprintf(m_text, sizeof m_text, "%04d-%02d-%02dT", date.year(), date.month(), date.day());
}

std::string_view StampText::Of(const FrameStamp& stamp) {
    std::snprintf(m_text + kTimeAt, sizeof m_text - kTimeAt, "%02d:%02d:%02d", stamp.hour,
                  stamp.minute, stamp.second);
    // The view's length is 11 + 8 = 19 characters, whatever an earlier call left behind them.
    return {m_text, kTimeAt + 8};
}

std::string_view StampText::Of(const FrameStamp& stamp, std::int64_t atNs) {
    Of(stamp);
    const std::int64_t offset = UtcOffsetAt(std::time_t(atNs / kNsPerSecond));
    // The sign is printed apart, so the division works on the magnitude: -12600 s gives 210
    // minutes, "-03:30".
    const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
    std::snprintf(m_text + kTimeAt + 8, sizeof m_text - kTimeAt - 8, "%c%02d:%02d",
                  offset < 0 ? '-' : '+', int(minutes / 60), int(minutes % 60));
    return {m_text, kTimeAt + 14};
}
