// What a run cannot beat: its encoders alone (the same painting and codec calls on the same
// frames, on N threads at once, nothing written) and the disk's synced rate.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "bench.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"

namespace {

// Each stamp's caption and time, in stamp order, before the clock starts.
struct Frames {
    std::vector<std::string> captions;
    std::vector<StampTime> times;
};

const Frames& FramesOf(const Bench& b) {
    static const Frames frames = [&] {
        Frames f;
        OutputNames names("", b.settings.RunDate);
        EnumerateFrameStamps(b.settings, [&](const FrameStamp& stamp) {
            names.SetStamp(stamp);
            f.captions.emplace_back(names.Caption());
            StampTime time;
            time.year = b.settings.RunDate.year();
            time.month = b.settings.RunDate.month();
            time.day = b.settings.RunDate.day();
            time.hour = stamp.hour;
            time.minute = stamp.minute;
            time.second = stamp.second;
            f.times.push_back(time);
        });
        return f;
    }();
    return frames;
}

}  // namespace

void EncodeAlone(const Bench& b, FrameFileFormat format, int threads) {
    static const CaptionGlyphs glyphs(b.font);
    const Frames& frames = FramesOf(b);
    const FrameFormat& geometry = FrameFormatOf(b.settings);
    // Each thread takes the next frame, as the run's encoders do, with its own raster and codec.
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> bytes = 0;  // so that no encoding can be left out
    const auto work = [&] {
        FrameRaster raster(geometry.width, geometry.height, geometry.bitsPerPixel);
        PaintFrameBackground(raster);
        FrameCaptionPainter caption(raster, glyphs);
        FrameEncoder encoder(format, kDefaultJpegQuality);
        std::vector<std::uint8_t> file;
        for (std::size_t i; (i = next.fetch_add(1)) < frames.captions.size();) {
            caption.Draw(frames.captions[i]);
            encoder.Encode(raster, frames.times[i], file);
            bytes.fetch_add(file.size(), std::memory_order_relaxed);
        }
    };
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back(work);
    for (std::thread& worker : workers) worker.join();
    if (bytes == 0) std::exit(1);
}

void SyncedWrite(const Bench& b, const std::string& folder) {
    const std::string command = "dd if=/dev/zero of='" + folder + "synced.bin' bs=" +
                                std::to_string(b.fileSize) + " count=" + std::to_string(b.count) +
                                " conv=fdatasync status=none";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "dd failed: %s\n", command.c_str());
        std::exit(1);
    }
}
