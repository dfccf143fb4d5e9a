/*
 * Steps a stamp along the run's schedule and counts, by arithmetic alone, how many stamps that
 * stepping gives.
 */
#include "schedule.h"

void AdvanceFrameStamp(FrameStamp& stamp, std::uint8_t intervalSeconds) {
    stamp.second = static_cast<std::uint8_t>(stamp.second + intervalSeconds);
    if (stamp.second >= 60) {
        stamp.second = 0;
        stamp.minute = static_cast<std::uint8_t>(stamp.minute + 1);
        if (stamp.minute >= 60) {
            stamp.minute = 0;
            stamp.hour = static_cast<std::uint8_t>(stamp.hour + 1);
        }
    }
}

std::int32_t CountFrames(const RunSettings& settings) {
    const std::int32_t hours = settings.EndHour - settings.StartHour;
    const std::int32_t interval = settings.IntervalSeconds;
    // Rounded up, as :00 always counts: 7 gives 66 / 7 = 9 stamps, :00 to :56.
    const std::int32_t perMinute = (60 + interval - 1) / interval;
    return hours * 60 * perMinute;
}
