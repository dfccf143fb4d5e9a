#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// The run's one picture, held exactly as a BMP file stores its pixels: rows bottom-up, each
// `Stride()` bytes of B G R (24 bits) or B G R 0 (32 bits). A new raster is white. Writing a
// frame is then a single write of this memory, with no conversion.
class FrameRaster {
public:
    // Throws Failure when the pixels cannot be had.
    FrameRaster(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    std::uint16_t BitsPerPixel() const { return m_bitsPerPixel; }
    int BytesPerPixel() const { return m_bitsPerPixel / 8; }
    std::size_t Stride() const { return m_stride; }
    std::size_t ImageSize() const { return m_stride * static_cast<std::size_t>(m_height); }

    const std::uint8_t* Pixels() const { return m_pixels.get(); }
    std::uint8_t* Pixels() { return m_pixels.get(); }

    // Picture row y, counted from the top as drawing does.
    std::uint8_t* Row(int y) { return m_pixels.get() + RowOffset(y); }
    const std::uint8_t* Row(int y) const { return m_pixels.get() + RowOffset(y); }

private:
    std::size_t RowOffset(int y) const {
        return static_cast<std::size_t>(m_height - 1 - y) * m_stride;
    }

    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };

    std::int32_t m_width;
    std::int32_t m_height;
    std::uint16_t m_bitsPerPixel;
    std::size_t m_stride;
    std::unique_ptr<std::uint8_t[], FreeDeleter> m_pixels;
};

// The raster's bytes per stored row: ((width * bits + 31) / 32) * 4.
std::size_t BmpStride(std::int32_t width, std::uint16_t bitsPerPixel);
