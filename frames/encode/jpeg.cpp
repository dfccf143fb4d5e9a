#include <turbojpeg.h>

#include <memory>
#include <string>

#include "codec_failure.h"
#include "encoders.h"

void FrameEncoder::EncodeJpeg(const FrameRaster& raster, const StampTime& time,
                              std::vector<std::uint8_t>& file) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The raster as it lies: bottom-up B G R (0) rows.
    const int pixelFormat = raster.BitsPerPixel() == 32 ? TJPF_BGRX : TJPF_BGR;
    if (tjCompress2(m_jpeg, raster.Pixels(), raster.Width(), int(raster.Stride()), raster.Height(),
                    pixelFormat, &jpeg, &size,
                    m_chroma == JpegChroma::Full444 ? TJSAMP_444 : TJSAMP_420, m_quality,
                    TJFLAG_BOTTOMUP) != 0) {
        const std::string why = tjGetErrorStr2(m_jpeg);
        tjFree(jpeg);
        throw CodecFailure("JPEG", why.c_str());
    }
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    // EXIF after SOI and the JFIF segment, as tools that add it to a JFIF file put it.
    std::size_t at = 2;
    if (size > 4 && jpeg[2] == 0xff && jpeg[3] == 0xe0)
        at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::vector<std::uint8_t> exif = ExifSegment(time, raster.Width(), raster.Height());
    file.clear();
    file.reserve(size + exif.size());
    file.insert(file.end(), jpeg, jpeg + at);
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), jpeg + at, jpeg + size);
}
