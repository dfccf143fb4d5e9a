#pragma once

#include <QDate>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "encoders.h"
#include "frame_files.h"
#include "local_instants.h"
#include "schedule.h"

// A stamp of `date` at `instant` as a frame file records it; with the zone's offset in a live run.
StampTime TimeOf(const QDate& date, const FrameStamp& stamp, const Instant& instant, bool live);

// A stamp as ISO 8601 local time, "2024-03-15T10:00:05", with the zone's offset ("+09:00") in a
// live run, where the same clock reading may come twice.
class StampText {
public:
    explicit StampText(const QDate& date);

    std::string_view Of(const FrameStamp& stamp);
    std::string_view Of(const FrameStamp& stamp, std::int64_t atNs);

private:
    static constexpr std::size_t kTimeAt = 11;  // after "yyyy-mm-ddT"
    char m_text[40] = {};
};

// A frame's access and modification times, both at an instant (before 1970 too).
struct FileTimesOf {
    FileTime times[2];
    explicit FileTimesOf(const Instant& instant)
        : times{{std::time_t(instant.seconds), long(instant.nanos)},
                {std::time_t(instant.seconds), long(instant.nanos)}} {}
};
