/*
 * Compresses a raster with TurboJPEG and splices an EXIF segment with the stamp into the result.
 * Each codec object owns one compressor handle, reused from frame to frame. Encode compresses into
 * a buffer of the library's, finds where the leading segments end, and joins the pieces in the
 * caller's vector.
 */
#include <turbojpeg.h>

#include <memory>
#include <string>

#include "codec_failure.h"
#include "encoders.h"

namespace {

// Baseline JPEG, 4:2:0 or 4:4:4, with the stamp in an EXIF segment.
class Jpeg : public FrameCodec {
public:
    explicit Jpeg(const CodecSettings& settings)
        : m_quality(settings.quality),
          m_sampling(settings.chroma == JpegChroma::Full444 ? TJSAMP_444 : TJSAMP_420) {
        m_jpeg = tjInitCompress();
        if (m_jpeg == nullptr) throw CodecFailure("JPEG", tjGetErrorStr2(nullptr));
    }
    ~Jpeg() override { tjDestroy(m_jpeg); }
    Jpeg(const Jpeg&) = delete;
    Jpeg& operator=(const Jpeg&) = delete;

    void Encode(const FrameRaster& raster, const StampTime& time,
                std::vector<std::uint8_t>& file) override;

private:
    tjhandle m_jpeg;
    int m_quality;
    int m_sampling;
};

void Jpeg::Encode(const FrameRaster& raster, const StampTime& time,
                  std::vector<std::uint8_t>& file) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The raster as it lies: bottom-up B G R (0) rows.
    const int pixelFormat = raster.BitsPerPixel() == 32 ? TJPF_BGRX : TJPF_BGR;
    // With a null `jpeg` the library allocates the buffer itself, so it must be released with
    // tjFree on each way out.
    if (tjCompress2(m_jpeg, raster.Pixels(), raster.Width(), int(raster.Stride()), raster.Height(),
                    pixelFormat, &jpeg, &size, m_sampling, m_quality, TJFLAG_BOTTOMUP) != 0) {
        const std::string why = tjGetErrorStr2(m_jpeg);
        tjFree(jpeg);
        throw CodecFailure("JPEG", why.c_str());
    }
    // Frees the buffer also when building the segment or growing `file` throws.
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    // EXIF after SOI and the JFIF segment, as tools that add it to a JFIF file put it.
    std::size_t at = 2;
    // The two length bytes, high one first, count themselves but not the marker: 00 10 is 16, so
    // the EXIF goes in at 4 + 16 = 20. Without a JFIF segment it goes right after the two bytes of
    // SOI.
    if (size > 4 && jpeg[2] == 0xff && jpeg[3] == 0xe0)
        at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::vector<std::uint8_t> exif = ExifSegment(time, raster.Width(), raster.Height());
    file.clear();
    // clear keeps the capacity, so a reused vector seldom allocates here, and the three inserts
    // below never do.
    file.reserve(size + exif.size());
    file.insert(file.end(), jpeg, jpeg + at);
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), jpeg + at, jpeg + size);
}

}  // namespace

std::unique_ptr<FrameCodec> JpegCodec(const CodecSettings& settings) {
    return std::make_unique<Jpeg>(settings);
}
