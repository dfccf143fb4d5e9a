#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame_raster.h"

// The file formats a frame can be stored in besides the window's BMP: JPEG as cameras store
// their stills, with the stamp in EXIF, and lossless PNG with the stamp in its time chunks.

enum class FrameFileFormat { Bmp, Jpeg, Png };

// ".bmp", ".jpg", ".png": the frame names' ending.
const char* ExtensionOf(FrameFileFormat format);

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

// How a JPEG frame keeps its colour: for each 2 x 2 pixels (4:2:0, as cameras store it), or for
// every pixel (4:4:4, so the 1-pixel grid stays sharp).
enum class JpegChroma { Sub420, Full444 };

// Encodes frames of one geometry; not shared between threads. Throws Failure when the codec
// fails.
class FrameEncoder {
public:
    FrameEncoder(FrameFileFormat format, int quality, JpegChroma chroma = JpegChroma::Sub420);
    ~FrameEncoder();
    FrameEncoder(const FrameEncoder&) = delete;
    FrameEncoder& operator=(const FrameEncoder&) = delete;

    // The whole file of `raster` stamped `time`, into `file` (its old bytes replaced).
    void Encode(const FrameRaster& raster, const StampTime& time, std::vector<std::uint8_t>& file);

private:
    void EncodeJpeg(const FrameRaster& raster, const StampTime& time,
                    std::vector<std::uint8_t>& file);
    void EncodePng(const FrameRaster& raster, const StampTime& time,
                   std::vector<std::uint8_t>& file);

    FrameFileFormat m_format;
    int m_quality;
    JpegChroma m_chroma;
    void* m_jpeg = nullptr;             // a TurboJPEG compressor
    std::vector<std::uint8_t> m_rgb;  // PNG's top-down R G B (A) rows
};

// One frame's encoding: FrameEncoder::Encode, or a stand-in for it.
using EncodeCall = std::function<void(FrameEncoder& encoder, const FrameRaster& raster,
                                      const StampTime& time, std::vector<std::uint8_t>& file)>;
EncodeCall SystemEncodeCall();

// The JPEG quality of a run unless told: 90.
constexpr int kDefaultJpegQuality = 90;
