#include "frame_raster.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "failure.h"

std::size_t BmpStride(std::int32_t width, std::uint16_t bitsPerPixel) {
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

void FrameRaster::FreeDeleter::operator()(std::uint8_t* p) const { std::free(p); }

namespace {

// What the system says when it gives no reason of its own.
QString NoResources() {
    return QCoreApplication::translate("dayframes", "システム リソースが足りません");
}

}  // namespace

FrameRaster::FrameRaster(std::int32_t width, std::int32_t height, std::uint16_t bitsPerPixel)
    : m_width(width),
      m_height(height),
      m_bitsPerPixel(bitsPerPixel),
      m_stride(BmpStride(width, bitsPerPixel)) {
    // A size that does not fit the address space is a lack of memory, not a wrapped small one.
    if (width <= 0 || height <= 0 ||
        m_stride > static_cast<std::size_t>(PTRDIFF_MAX) / static_cast<std::size_t>(height)) {
        throw Failure(NoResources());
    }
    errno = 0;
    m_pixels.reset(static_cast<std::uint8_t*>(std::malloc(ImageSize())));
    if (!m_pixels) {
        throw Failure(errno != 0 ? SystemErrorText(errno) : NoResources());
    }
    std::memset(m_pixels.get(), 0xFF, ImageSize());
    if (bitsPerPixel == 32) {
        // The fourth byte of a 32-bit pixel is always 0.
        std::uint8_t* p = m_pixels.get();
        for (std::size_t i = 3; i < ImageSize(); i += 4) p[i] = 0;
    }
}
