/*
 * Connects the pool's encode call to the codec that the format table gives for a format.
 */
#include "encoders.h"

EncodeCall SystemEncodeCall() {
    return [](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
              std::vector<std::uint8_t>& file) { encoder.Encode(raster, time, file); };
}

FrameEncoder::FrameEncoder(FrameFileFormat format, int quality, JpegChroma chroma) {
    if (const auto codec = FileFormatOf(format).codec) m_codec = codec({quality, chroma});
}

FrameEncoder::~FrameEncoder() = default;

void FrameEncoder::Encode(const FrameRaster& raster, const StampTime& time,
                          std::vector<std::uint8_t>& file) {
    // Needs a format with a codec: for BMP the constructor leaves m_codec null.
    m_codec->Encode(raster, time, file);
}
