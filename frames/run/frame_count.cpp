#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "encoders.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "live_turns.h"
#include "output_names.h"
#include "painting.h"
#include "run.h"
#include "stamp_times.h"

std::int32_t CountDateFrames(const RunSettings& settings, const RunOptions& options, int day) {
    RunSettings date = settings;
    date.RunDate = settings.RunDate.addDays(day);
    if (options.live) return CountLiveFrames(date, 1, options.liveFrom, options.gaps);
    if (!options.gaps.Any()) return CountFrames(settings);
    std::int32_t count = 0;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        count += options.gaps.FateOf(date.RunDate, stamp) == StampFate::Written;
    });
    return count;
}

std::int64_t EncodedFrameBytes(const RunSettings& settings, const RunOptions& options,
                               const CaptionGlyphs& glyphs) {
    // A caption's width is its date's and its time's: the widest of each.
    const auto widest = [&](std::string& best, std::string_view candidate) {
        if (best.empty() || glyphs.TextWidth(candidate) > glyphs.TextWidth(best))
            best.assign(candidate);
    };
    std::string date, time;
    for (int day = 0; day < options.days; ++day) {
        OutputNames names("", settings.RunDate.addDays(day));
        widest(date, names.Caption().substr(0, 9));
    }
    // A compressed frame grows with the ink of its figures too: a few stamps spread over the
    // schedule beside the widest, and the largest of them.
    constexpr std::int32_t kSamples = 24;
    const std::int32_t stamps = CountFrames(settings);
    std::vector<std::string> times;
    OutputNames names("", settings.RunDate);
    std::int32_t index = 0;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        names.SetStamp(stamp);
        widest(time, names.Caption().substr(9));
        if (index++ % std::max(stamps / kSamples, 1) == 0)
            times.emplace_back(names.Caption().substr(9));
    });
    times.push_back(time);
    const FrameFormat& format = FrameFormatOf(settings);
    FrameRaster raster(format.width, format.height, format.bitsPerPixel);
    PaintFrameBackground(raster);
    FrameEncoder encoder(options.fileFormat, options.quality);
    const StampTime stamp = TimeOf(settings.RunDate, {}, 0, options.live != nullptr);
    std::vector<std::uint8_t> file;
    std::size_t largest = 0;
    for (const std::string& sample : times) {
        DrawFrameCaption(raster, glyphs, date + sample);
        encoder.Encode(raster, stamp, file);
        largest = std::max(largest, file.size());
    }
    return std::int64_t(largest);
}

std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options) {
    std::int32_t count = 0;
    for (int day = 0; day < options.days; ++day) count += CountDateFrames(settings, options, day);
    return count;
}
