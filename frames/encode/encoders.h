#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_formats.h"
#include "frame_raster.h"

// When a frame was taken, as its file says it.
struct StampTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;  // local time
    std::int64_t instant = 0;     // seconds since the epoch (UTC)
    bool offsetKnown = false;     // live: the zone's offset at the instant is recorded
    std::int32_t offsetSeconds = 0;
};

// EXIF's APP1 segment (marker and length included) of a `width` x `height` frame: the tags
// EXIF 2.32 requires of a JPEG file, DateTime and DateTimeOriginal at the local stamp, and
// OffsetTimeOriginal when the offset is known.
std::vector<std::uint8_t> ExifSegment(const StampTime& time, int width, int height);

// Encodes frames of one geometry in a format that has a codec (IsEncoded); not shared between
// threads. Throws Failure when the codec fails.
class FrameEncoder {
public:
    FrameEncoder(FrameFileFormat format, int quality, JpegChroma chroma = JpegChroma::Sub420);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // The whole file of `raster` stamped `time`, into `file` (its old bytes replaced).
    void Encode(const FrameRaster& raster, const StampTime& time, std::vector<std::uint8_t>& file);

private:
    std::unique_ptr<FrameCodec> m_codec;  // none for BMP
};

// One frame's encoding: FrameEncoder::Encode, or a stand-in for it.
using EncodeCall = std::function<void(FrameEncoder& encoder, const FrameRaster& raster,
                                      const StampTime& time, std::vector<std::uint8_t>& file)>;
EncodeCall SystemEncodeCall();

// The JPEG quality of a run unless told: 90.
constexpr int kDefaultJpegQuality = 90;
