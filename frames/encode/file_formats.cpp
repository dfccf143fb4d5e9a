#include "file_formats.h"

// The codecs, each in a file of its own.
std::unique_ptr<FrameCodec> JpegCodec(int quality);
std::unique_ptr<FrameCodec> PngCodec(int quality);

const std::vector<FileFormatRow>& FileFormats() {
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
    return FileFormats().front();
}
