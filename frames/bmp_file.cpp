/*
 * Builds the header bytes of an uncompressed bitmap and stores them together with a raster's
 * pixels through a gathered write. WriteFrameFile opens the path, lets WriteFrameBytes loop until
 * both parts are stored, and turns errno values into Failures: one from open names the path and
 * the reason, one from the write or the close carries neither.
 */
#include "bmp_file.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(BmpHeader& bytes) : m_bytes(bytes) {}

    void U16(std::uint16_t v) { Put(v, 2); }
    void U32(std::uint32_t v) { Put(v, 4); }
    void S32(std::int32_t v) { Put(static_cast<std::uint32_t>(v), 4); }
    std::size_t Written() const { return m_at; }

private:
    // Low byte first, whatever the host's byte order: 0x4D42 goes out as 42 4D, the letters "BM".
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
    // The file size counts both headers: an image of 921600 bytes gives 921654.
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
    // Checked in debug builds. The file header's fields add up to 14 bytes and the info header's
    // to 40, so a field added or given another width shows up here.
    Q_ASSERT(w.Written() == bytes.size());
    return bytes;
}

int WriteFrameBytes(int fd, const BmpHeader& header, const FrameRaster& raster,
                    const WritevCall& writev) {
    // iovec has no const pointer, hence the casts; writev only reads through them.
    iovec parts[2] = {
        {const_cast<std::uint8_t*>(header.data()), header.size()},
        {const_cast<std::uint8_t*>(raster.Pixels()), raster.ImageSize()},
    };
    iovec* next = parts;
    int left = 2;
    while (left > 0) {
        const ssize_t n = writev(fd, next, left);
        // Interrupted before it stored a byte, so the same parts are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // Going round again after a zero could loop without end.
        if (n == 0) return ENOSPC;
        auto done = static_cast<std::size_t>(n);
        // Steps over the parts stored whole, then moves into the one cut short. With 54 header
        // bytes, 1000 of pixels and 100 written, the header goes, 46 remain in `done`, and the
        // pixels go on from byte 46 with 954 left.
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
    return 0;
}

Failure CreateFailure(const std::string& path, int error) {
    return Failure(QStringLiteral("ファイル \"%1\" (%2) を作成できません")
                       .arg(QFile::decodeName(QByteArray::fromStdString(path)),
                            SystemErrorText(error)));
}

Failure WriteFailure() { return Failure(QStringLiteral("ストリームへの書き込みエラー")); }

void WriteFrameFile(const FrameRaster& raster, const BmpHeader& header, const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw CreateFailure(path, errno);
    // The error is kept rather than thrown here, so that the descriptor is closed first even after
    // a failed write.
    const int error = WriteFrameBytes(fd, header, raster);
    // Some file systems report a lost write only at close.
    if (close(fd) != 0 || error != 0) throw WriteFailure();
}
