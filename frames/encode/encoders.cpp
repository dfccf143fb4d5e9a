#include "encoders.h"

#include <turbojpeg.h>

#include "codec_failure.h"

const char* ExtensionOf(FrameFileFormat format) {
    switch (format) {
        case FrameFileFormat::Jpeg:
            return ".jpg";
        case FrameFileFormat::Png:
            return ".png";
        case FrameFileFormat::Bmp:
            break;
    }
    return ".bmp";
}

EncodeCall SystemEncodeCall() {
    return [](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
              std::vector<std::uint8_t>& file) { encoder.Encode(raster, time, file); };
}

FrameEncoder::FrameEncoder(FrameFileFormat format, int quality, JpegChroma chroma)
    : m_format(format), m_quality(quality), m_chroma(chroma) {
    if (m_format == FrameFileFormat::Jpeg) {
        m_jpeg = tjInitCompress();
        if (m_jpeg == nullptr) throw CodecFailure("JPEG", tjGetErrorStr2(nullptr));
    }
}

FrameEncoder::~FrameEncoder() {
    if (m_jpeg != nullptr) tjDestroy(m_jpeg);
}

void FrameEncoder::Encode(const FrameRaster& raster, const StampTime& time,
                          std::vector<std::uint8_t>& file) {
    if (m_format == FrameFileFormat::Jpeg) return EncodeJpeg(raster, time, file);
    EncodePng(raster, time, file);
}
