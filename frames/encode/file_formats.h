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

// One row of the table of file formats.
struct FileFormatRow {
    FrameFileFormat format;
    const char* names[2];   // as --format takes it, the second an alias or nullptr
    const char* extension;  // the frame names' ending, ".jpg"
    // Painted and encoded on the pool's threads, its estimate the size of frames encoded; none:
    // BMP, the raster's rows written as they lie, its estimate the format's figure.
    std::unique_ptr<FrameCodec> (*codec)(int quality);
};

// Every format, in --help's order.
const std::vector<FileFormatRow>& FileFormats();
const FileFormatRow& FileFormatOf(FrameFileFormat format);

// Whether frames of `format` are encoded (JPEG, PNG), rather than written as the raster lies.
inline bool IsEncoded(FrameFileFormat format) { return FileFormatOf(format).codec != nullptr; }

// ".bmp", ".jpg", ".png": the frame names' ending.
inline const char* ExtensionOf(FrameFileFormat format) { return FileFormatOf(format).extension; }
