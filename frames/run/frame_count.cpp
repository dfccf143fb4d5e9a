/*
 * Counts a run's frames as the sum of its dates, since gaps or a live start can take frames from
 * some dates only.
 */
#include "live_turns.h"
#include "run.h"

std::int32_t CountDateFrames(const RunSettings& settings, const RunOptions& options, int day) {
    RunSettings date = settings;
    date.RunDate = settings.RunDate.addDays(day);
    if (options.live) return CountLiveFrames(date, 1, options.liveFrom, options.gaps);
    if (!options.gaps.Any()) return CountFrames(settings);
    std::int32_t count = 0;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        // The bool adds 1 for a stamp to be written, 0 otherwise; the fate is asked for the
        // shifted date.
        count += options.gaps.FateOf(date.RunDate, stamp) == StampFate::Written;
    });
    return count;
}

std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options) {
    std::int32_t count = 0;
    for (int day = 0; day < options.days; ++day) count += CountDateFrames(settings, options, day);
    return count;
}
