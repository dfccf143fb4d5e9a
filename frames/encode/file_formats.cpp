/*
 * Keeps the table that ties each format to its names, extension and codec factory, and finds a row
 * by its format.
 */
#include "file_formats.h"

// The codecs, each in a file of its own.
std::unique_ptr<FrameCodec> JpegCodec(const CodecSettings& settings);
std::unique_ptr<FrameCodec> PngCodec(const CodecSettings& settings);

const std::vector<FileFormatRow>& FileFormats() {
    // Built once, on the first call, even when several threads make it together.
    static const std::vector<FileFormatRow> rows = {
        {FrameFileFormat::Bmp, {"bmp", nullptr}, ".bmp", nullptr},
        {FrameFileFormat::Jpeg, {"jpeg", "jpg"}, ".jpg", JpegCodec},
        {FrameFileFormat::Png, {"png", nullptr}, ".png", PngCodec},
    };
    return rows;
}

const FileFormatRow& FileFormatOf(FrameFileFormat format) {
    for (const FileFormatRow& row : FileFormats())
        if (row.format == format) return row;
    // Reached by a value without a row, which is treated as BMP.
    return FileFormats().front();
}
