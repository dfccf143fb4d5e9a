/*
 * Lays out a bitmap's header bytes and pairs them with the raster's pixels as the two parts of a
 * gathered write. It does no I/O and copies no pixels: the parts point into the caller's header
 * and raster.
 */
#include "bmp_file.h"

#include <QtGlobal>

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(BmpHeader& bytes) : m_bytes(bytes) {}

    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void S32(std::int32_t v) { Put(static_cast<std::uint32_t>(v), 4); }
    std::size_t Written() const { return m_at; }

private:
    // Shifts rather than copies memory, so the bytes come out low first on a host of either byte
    // order: 40 as 32 bits is 28 00 00 00.
    void Put(std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) m_bytes[m_at++] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    BmpHeader& m_bytes;
    std::size_t m_at = 0;
};

constexpr std::uint32_t kHeadersSize = 14 + 40;

}  // namespace

BmpHeader MakeBmpHeader(const FrameRaster& raster) {
    const auto imageSize = static_cast<std::uint32_t>(raster.ImageSize());
    BmpHeader bytes{};
    LittleEndianWriter w(bytes);
    w.U16(0x4D42);                    // bfType "BM"
    w.U32(kHeadersSize + imageSize);  // bfSize
    w.U16(0);                         // bfReserved1
    w.U16(0);                         // bfReserved2
    w.U32(kHeadersSize);              // bfOffBits
    w.U32(40);                        // biSize
    w.S32(raster.Width());            // biWidth
    w.S32(raster.Height());           // biHeight, positive: rows bottom-up
    w.U16(1);                         // biPlanes
    w.U16(raster.BitsPerPixel());     // biBitCount
    w.U32(0);                         // biCompression BI_RGB
    w.U32(imageSize);                 // biSizeImage
    w.S32(0);                         // biXPelsPerMeter
    w.S32(0);                         // biYPelsPerMeter
    w.U32(0);                         // biClrUsed
    w.U32(0);                         // biClrImportant
    Q_ASSERT(w.Written() == bytes.size());
    return bytes;
}

// Both objects must outlive the returned parts and stay unchanged until the write is over. The
// casts are there because iovec has no const pointer; writev only reads.
FrameFileParts FrameFilePartsOf(const BmpHeader& header, const FrameRaster& raster) {
    return {{
        {const_cast<std::uint8_t*>(header.data()), header.size()},
        {const_cast<std::uint8_t*>(raster.Pixels()), raster.ImageSize()},
    }};
}
