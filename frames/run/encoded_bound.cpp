// The estimate's size of an encoded frame: a bound over every caption of the run.

#include <algorithm>
#include <string>
#include <vector>

#include "encoders.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "run.h"
#include "worst_caption.h"

namespace {

// What the climb may miss, where a figure's ink meets the next in the codec's blocks.
constexpr std::size_t kSlackPercent = 1;

}  // namespace

std::int64_t EncodedFrameBytes(const RunSettings& settings, const RunOptions& options,
                               const CaptionGlyphs& glyphs) {
    // Every date of the run and every stamp of its schedule, as choices at each position.
    CaptionChoices choices;
    std::string date;
    for (int day = 0; day < options.days; ++day) {
        OutputNames names("", settings.RunDate.addDays(day));
        choices.Add(names.Caption());
        if (date.empty()) date.assign(names.Caption().substr(0, 9));
    }
    OutputNames names("", settings.RunDate);
    std::string widest;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        names.SetStamp(stamp);
        const std::string_view caption = names.Caption();
        choices.Add(caption);
        if (widest.empty() || glyphs.TextWidth(caption) > glyphs.TextWidth(widest))
            widest.assign(caption);
    });
    widest.replace(0, date.size(), date);

    const FrameFormat& format = FrameFormatOf(settings);
    FrameRaster raster(format.width, format.height, format.bitsPerPixel);
    PaintFrameBackground(raster);
    FrameEncoder encoder(options.fileFormat, options.quality, options.chroma);
    StampTime time;
    time.year = settings.RunDate.year();
    time.month = settings.RunDate.month();
    time.day = settings.RunDate.day();
    time.offsetKnown = options.live != nullptr;
    std::vector<std::uint8_t> file;
    const std::size_t largest =
        LargestOverChoices(choices, widest, [&](std::string_view caption) {
            DrawFrameCaption(raster, glyphs, caption);
            encoder.Encode(raster, time, file);
            return file.size();
        });
    return std::int64_t(largest + (largest * kSlackPercent + 99) / 100);
}
