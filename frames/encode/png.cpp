/*
 * Turns a raster into a complete PNG file in memory. Encode repacks the rows into m_rgb, sets the
 * options, header and time chunks on a libspng context, encodes all rows in one call and copies
 * the result into the caller's vector. The settings must come before the encoding. The first call
 * that fails skips the rest and ends in a CodecFailure.
 */
#include <spng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "codec_failure.h"
#include "encoders.h"

namespace {

// 8-bit RGB (RGBA, opaque, for 32 bits), the stamp in tIME (UTC) and a local "Creation Time".
class Png : public FrameCodec {
public:
    void Encode(const FrameRaster& raster, const StampTime& time,
                std::vector<std::uint8_t>& file) override;

private:
    // Kept between calls, so a later frame of the same size reuses the storage.
    std::vector<std::uint8_t> m_rgb;  // top-down R G B (A) rows
};

void Png::Encode(const FrameRaster& raster, const StampTime& time,
                 std::vector<std::uint8_t>& file) {
    const int bytes = raster.BytesPerPixel();
    const std::size_t width = std::size_t(raster.Width());
    // Widened to size_t before multiplying, so a large frame does not overflow int: 1920x1080 at 3
    // bytes takes 6220800.
    m_rgb.resize(width * std::size_t(bytes) * std::size_t(raster.Height()));
    std::uint8_t* out = m_rgb.data();
    for (int y = 0; y < raster.Height(); ++y) {
        const std::uint8_t* in = raster.Row(y);
        // The source holds B G R, so each pixel is read backwards; stepping by `bytes` passes over
        // a fourth byte, whose value is dropped.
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
    // std::tm counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become 2024 and
    // 1.
    spng_time stamp{std::uint16_t(utc.tm_year + 1900), std::uint8_t(utc.tm_mon + 1),
                    std::uint8_t(utc.tm_mday),         std::uint8_t(utc.tm_hour),
                    std::uint8_t(utc.tm_min),          std::uint8_t(utc.tm_sec)};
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
    // SPNG_FMT_PNG takes the pixels in the layout the header declares, so the size of m_rgb must
    // agree with ihdr.
    if (!error)
        error = spng_encode_image(ctx.get(), m_rgb.data(), m_rgb.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    std::size_t size = 0;
    void* png = error ? nullptr : spng_get_png_buffer(ctx.get(), &size, &error);
    if (png == nullptr) throw CodecFailure("PNG", spng_strerror(error));
    file.assign(static_cast<std::uint8_t*>(png), static_cast<std::uint8_t*>(png) + size);
    // The buffer belongs to the caller once fetched; freeing ctx does not release it.
    std::free(png);
}

}  // namespace

std::unique_ptr<FrameCodec> PngCodec(const CodecSettings&) { return std::make_unique<Png>(); }
