#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame_raster.h"

// The file formats a frame can be stored in: the window's BMP, JPEG as cameras store their
// stills (the stamp in EXIF), and lossless PNG (the stamp in its time chunks). Each is one row
// of the table below and, when it is encoded, one codec.

enum class FrameFileFormat { Bmp, Jpeg, Png };

struct StampTime;

// Turns a raster and its stamp into a file's bytes, nothing else; one per thread.
class FrameCodec {
public:
    virtual ~FrameCodec() = default;
    // The whole file of `raster` stamped `time`, into `file` (its old bytes replaced). Throws
    // Failure when the codec fails.
    virtual void Encode(const FrameRaster& raster, const StampTime& time,
                        std::vector<std::uint8_t>& file) = 0;
};

// How a JPEG frame keeps its colour: for each 2 x 2 pixels (4:2:0, as cameras store it), or for
// every pixel (4:4:4, so the 1-pixel grid stays sharp).
enum class JpegChroma { Sub420, Full444 };

// What a codec is asked for: JPEG takes both; PNG, lossless, neither.
struct CodecSettings {
    int quality;
    JpegChroma chroma;
};

// One row of the table of file formats.
struct FileFormatRow {
    FrameFileFormat format;
    const char* names[2];   // as --format takes it, the second an alias or nullptr
    const char* extension;  // the frame names' ending, ".jpg"
    // Painted and encoded on the pool's threads, its estimate the size of frames encoded; none:
    // BMP, the raster's rows written as they lie, its estimate the format's figure.
    std::unique_ptr<FrameCodec> (*codec)(const CodecSettings& settings);
};

// Every format, in --help's order.
const std::vector<FileFormatRow>& FileFormats();
const FileFormatRow& FileFormatOf(FrameFileFormat format);

// Whether frames of `format` are encoded (JPEG, PNG), rather than written as the raster lies.
inline bool IsEncoded(FrameFileFormat format) { return FileFormatOf(format).codec != nullptr; }

// ".bmp", ".jpg", ".png": the frame names' ending.
inline const char* ExtensionOf(FrameFileFormat format) { return FileFormatOf(format).extension; }
