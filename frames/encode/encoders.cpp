#include "encoders.h"

#include <spng.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "failure.h"

namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    out[at] = std::uint8_t(v);
    out[at + 1] = std::uint8_t(v >> 8);
}

void Put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// One 12-byte IFD entry at `at`; a value of 4 bytes or less stands in the entry itself.
void Entry(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t tag, std::uint16_t type,
           std::uint32_t count, std::uint32_t value) {
    Put16(out, at, tag);
    Put16(out, at + 2, type);
    Put32(out, at + 4, count);
    Put32(out, at + 8, value);
}

constexpr std::uint16_t kAscii = 2;
constexpr std::uint16_t kLong = 4;
constexpr std::uint16_t kUndefined = 7;

// The run names the frame it was encoding.
Failure CodecFailure(const char* codec, const char* why) {
    return Failure(QStringLiteral("%1: %2").arg(QLatin1String(codec), QString::fromUtf8(why)));
}

}  // namespace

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

std::vector<std::uint8_t> ExifSegment(const StampTime& time) {
    char dateTime[32];
    std::snprintf(dateTime, sizeof dateTime, "%04d:%02d:%02d %02d:%02d:%02d", time.year,
                  time.month, time.day, time.hour, time.minute, time.second);
    char offset[16];
    const std::int32_t minutes = (time.offsetSeconds < 0 ? -time.offsetSeconds : time.offsetSeconds) / 60;
    std::snprintf(offset, sizeof offset, "%c%02d:%02d", time.offsetSeconds < 0 ? '-' : '+',
                  int(minutes / 60), int(minutes % 60));

    // Offsets count from the TIFF header, little-endian ("II").
    constexpr std::uint32_t kIfd0 = 8;
    constexpr std::uint32_t kIfd0Entries = 2;
    constexpr std::uint32_t kDateTime = kIfd0 + 2 + kIfd0Entries * 12 + 4;
    constexpr std::uint32_t kExifIfd = kDateTime + 20;
    const std::uint32_t exifEntries = time.offsetKnown ? 3 : 2;
    const std::uint32_t original = kExifIfd + 2 + exifEntries * 12 + 4;
    const std::uint32_t offsetAt = original + 20;
    const std::uint32_t tiffSize = offsetAt + (time.offsetKnown ? 8 : 0);

    constexpr std::size_t kHead = 2 + 2 + 6;  // marker, length, "Exif\0\0"
    std::vector<std::uint8_t> out(kHead + tiffSize, 0);
    out[0] = 0xff;
    out[1] = 0xe1;
    const std::size_t length = out.size() - 2;
    out[2] = std::uint8_t(length >> 8);
    out[3] = std::uint8_t(length);
    std::memcpy(&out[4], "Exif\0\0", 6);
    std::vector<std::uint8_t> tiff(tiffSize, 0);
    tiff[0] = tiff[1] = 'I';
    Put16(tiff, 2, 42);
    Put32(tiff, 4, kIfd0);
    Put16(tiff, kIfd0, kIfd0Entries);
    Entry(tiff, kIfd0 + 2, 0x0132, kAscii, 20, kDateTime);  // DateTime
    Entry(tiff, kIfd0 + 14, 0x8769, kLong, 1, kExifIfd);    // the Exif IFD
    std::memcpy(&tiff[kDateTime], dateTime, 20);
    Put16(tiff, kExifIfd, std::uint16_t(exifEntries));
    Entry(tiff, kExifIfd + 2, 0x9000, kUndefined, 4, 0);  // ExifVersion, "0232" in place
    std::memcpy(&tiff[kExifIfd + 2 + 8], "0232", 4);
    Entry(tiff, kExifIfd + 14, 0x9003, kAscii, 20, original);  // DateTimeOriginal
    if (time.offsetKnown) Entry(tiff, kExifIfd + 26, 0x9011, kAscii, 7, offsetAt);
    std::memcpy(&tiff[original], dateTime, 20);
    if (time.offsetKnown) std::memcpy(&tiff[offsetAt], offset, 7);
    std::memcpy(&out[kHead], tiff.data(), tiff.size());
    return out;
}

EncodeCall SystemEncodeCall() {
    return [](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
              std::vector<std::uint8_t>& file) { encoder.Encode(raster, time, file); };
}

FrameEncoder::FrameEncoder(FrameFileFormat format, int quality)
    : m_format(format), m_quality(quality) {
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

void FrameEncoder::EncodeJpeg(const FrameRaster& raster, const StampTime& time,
                              std::vector<std::uint8_t>& file) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // The raster as it lies: bottom-up B G R (0) rows.
    const int pixelFormat = raster.BitsPerPixel() == 32 ? TJPF_BGRX : TJPF_BGR;
    if (tjCompress2(m_jpeg, raster.Pixels(), raster.Width(), int(raster.Stride()),
                    raster.Height(), pixelFormat, &jpeg, &size, TJSAMP_420, m_quality,
                    TJFLAG_BOTTOMUP) != 0) {
        const std::string why = tjGetErrorStr2(m_jpeg);
        tjFree(jpeg);
        throw CodecFailure("JPEG", why.c_str());
    }
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> owned(jpeg, tjFree);
    // EXIF after SOI and the JFIF segment, as tools that add it to a JFIF file put it.
    std::size_t at = 2;
    if (size > 4 && jpeg[2] == 0xff && jpeg[3] == 0xe0) at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::vector<std::uint8_t> exif = ExifSegment(time);
    file.clear();
    file.reserve(size + exif.size());
    file.insert(file.end(), jpeg, jpeg + at);
    file.insert(file.end(), exif.begin(), exif.end());
    file.insert(file.end(), jpeg + at, jpeg + size);
}

void FrameEncoder::EncodePng(const FrameRaster& raster, const StampTime& time,
                             std::vector<std::uint8_t>& file) {
    const int bytes = raster.BytesPerPixel();
    const std::size_t width = std::size_t(raster.Width());
    m_rgb.resize(width * std::size_t(bytes) * std::size_t(raster.Height()));
    std::uint8_t* out = m_rgb.data();
    for (int y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        for (std::size_t x = 0; x < width; ++x, in += bytes) {
            *out++ = in[2];
            *out++ = in[1];
            *out++ = in[0];
            if (bytes == 4) *out++ = 0xff;  // opaque
        }
    }
    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER),
                                                             spng_ctx_free);
    if (!ctx) throw CodecFailure("PNG", "no encoder");
    spng_ihdr ihdr{};
    ihdr.width = std::uint32_t(raster.Width());
    ihdr.height = std::uint32_t(raster.Height());
    ihdr.bit_depth = 8;
    ihdr.color_type = bytes == 4 ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    // The tIME chunk is UTC, as the format says; the text holds the local stamp.
    std::time_t instant = std::time_t(time.instant);
    std::tm utc{};
    gmtime_r(&instant, &utc);
    spng_time stamp{std::uint16_t(utc.tm_year + 1900), std::uint8_t(utc.tm_mon + 1),
                    std::uint8_t(utc.tm_mday),        std::uint8_t(utc.tm_hour),
                    std::uint8_t(utc.tm_min),         std::uint8_t(utc.tm_sec)};
    char local[40];
    std::snprintf(local, sizeof local, "%04d-%02d-%02dT%02d:%02d:%02d", time.year, time.month,
                  time.day, time.hour, time.minute, time.second);
    spng_text text{};
    std::strcpy(text.keyword, "Creation Time");
    text.type = SPNG_TEXT;
    text.length = std::strlen(local);
    text.text = local;
    int error = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    // Filtering by rows' differences and a fast deflate: a frame is flat red and a grid.
    if (!error) error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 1);
    if (!error) error = spng_set_ihdr(ctx.get(), &ihdr);
    if (!error) error = spng_set_time(ctx.get(), &stamp);
    if (!error) error = spng_set_text(ctx.get(), &text, 1);
    if (!error)
        error = spng_encode_image(ctx.get(), m_rgb.data(), m_rgb.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* png = error ? nullptr : spng_get_png_buffer(ctx.get(), &size, &error);
    if (png == nullptr) throw CodecFailure("PNG", spng_strerror(error));
    file.assign(static_cast<std::uint8_t*>(png), static_cast<std::uint8_t*>(png) + size);
    std::free(png);
}
