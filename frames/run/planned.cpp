/*
 * Walks the schedule of each date and gives the manifest one row per stamp and instant, creating
 * no frame. The gaps settle a stamp's fate first, then its path and text are built and the row is
 * added. The size is worked out once, as it is the same for every planned frame.
 */
#include "frame_format.h"
#include "frame_raster.h"
#include "local_instants.h"
#include "manifest.h"
#include "output_names.h"
#include "run.h"
#include "stamp_times.h"

namespace {

// A BMP frame's file: its header and rows; an encoded one's, the estimate's bound.
std::int64_t PlannedBytes(const RunSettings& settings, const RunOptions& options,
                          std::int64_t encodedBytes) {
    if (options.fileFormat != FrameFileFormat::Bmp) return encodedBytes;
    const FrameFormat& format = FrameFormatOf(settings);
    // Widened before the multiplication, so a large picture cannot overflow an int: a stride of
    // 5760 and 1080 rows give 6220854 bytes.
    return 54 + std::int64_t(BmpStride(format.width, format.bitsPerPixel)) * format.height;
}

}  // namespace

void WritePlannedManifest(const RunSettings& settings, const RunOptions& options,
                          std::int64_t encodedBytes, Manifest& manifest) {
    const std::string root = options.outputRoot();
    const std::int64_t bytes = PlannedBytes(settings, options, encodedBytes);
    std::uint64_t counter = 0;  // the frames planned so far, for a pattern's frame counter
    for (int day = 0; day < options.days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        OutputNames names(root, date, ExtensionOf(options.fileFormat), options.names);
        LocalInstants instants(date);
        StampText text(date);
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            const StampFate fate =
                options.gaps.Any() ? options.gaps.FateOf(date, stamp) : StampFate::Written;
            // `at`: when the frame would be taken.
            const auto row = [&](std::string_view stampText, const Instant& at) {
                // The counter moves only after a planned row, so numbering starts at 1 and a stamp
                // in a gap uses up no number.
                if (options.names) {
                    names.SetStamp(stamp, at.seconds, counter + 1);
                } else {
                    names.SetStamp(stamp);
                }
                const std::string_view path =
                    std::string_view(names.FramePath()).substr(root.size());
                if (fate != StampFate::Written) return manifest.Row(path, stampText, 0, fate);
                manifest.Row(path, stampText, bytes, StampFate::Planned);
                ++counter;
            };
            if (!options.live) return row(text.Of(stamp), instants.Earliest(stamp));
            // Live: each time the clock shows the stamp from the run's start on.
            const LocalInstants::Of2 at = instants.Of(stamp);
            // A clock change can make a stamp come twice or not at all, so it gives a row for each
            // instant not before `liveFrom`, possibly none.
            for (int i = 0; i < at.count; ++i)
                if (at.ns[i] >= options.liveFrom)
                    row(text.Of(stamp, at.ns[i]), Instant::OfNs(at.ns[i]));
        });
    }
    manifest.Finish();
}
