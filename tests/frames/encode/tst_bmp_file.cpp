/*
 * Checks the bitmap file built from a FrameRaster in two ways: byte by byte against the BMP
 * layout, and by decoding it with Qt's own reader. The usual path is to make a raster, set pixels
 * through Row, build the header with MakeBmpHeader and join the two with FrameFileBytes. Fresh
 * rasters and impossible sizes are tested on the raster alone.
 */
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTest>
#include <optional>

#include "bmp_file.h"
#include "failure.h"
#include "test_support.h"

class tst_BmpFile : public QObject {
    Q_OBJECT
private slots:
    void header_data();
    void header();
    void pixelLayoutRoundTrip_data();
    void pixelLayoutRoundTrip();
    void newRasterIsWhite();
    void rasterTooLargeFails();
};

void tst_BmpFile::header_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::newRow("320x240x24") << 320 << 240 << 24;
    QTest::newRow("320x240x32") << 320 << 240 << 32;
    QTest::newRow("640x480x24") << 640 << 480 << 24;
    QTest::newRow("640x480x32") << 640 << 480 << 32;
}

// The 54 header bytes exactly, and a file of exactly bfSize bytes.
void tst_BmpFile::header() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    const FrameRaster raster(width, height, std::uint16_t(bits));
    // No row padding is counted: BMP rows are padded to 4 bytes, and these widths already give
    // multiples of 4, such as 320 * 3 = 960. For 320x240x24 the result is 230400. Another width
    // could need padding and break this formula.
    const std::uint32_t image = std::uint32_t(width * height * bits / 8);
    QCOMPARE(raster.ImageSize(), std::size_t(image));

    const QByteArray file = FrameFileBytes(MakeBmpHeader(raster), raster);
    QCOMPARE(file.size(), qsizetype(54 + image));
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(U32At(file, 2), 54 + image);  // bfSize
    QCOMPARE(U32At(file, 6), 0u);          // both reserved words
    QCOMPARE(U32At(file, 10), 54u);        // bfOffBits
    QCOMPARE(U32At(file, 14), 40u);        // biSize
    QCOMPARE(U32At(file, 18), std::uint32_t(width));
    QCOMPARE(U32At(file, 22), std::uint32_t(height));  // positive: bottom-up
    QCOMPARE(U16At(file, 26), std::uint16_t(1));
    QCOMPARE(U16At(file, 28), std::uint16_t(bits));
    QCOMPARE(U32At(file, 30), 0u);  // BI_RGB, no masks
    QCOMPARE(U32At(file, 34), image);
    // The last four header fields: the two resolutions and the two palette counts.
    for (int at = 38; at < 54; at += 4) QCOMPARE(U32At(file, at), 0u);
}

void tst_BmpFile::pixelLayoutRoundTrip_data() {
    QTest::addColumn<int>("bits");
    QTest::newRow("24 bits") << 24;
    QTest::newRow("32 bits") << 32;
}

// Picture row 0 is the top, stored last; bytes are B G R (0). A real reader sees the picture.
void tst_BmpFile::pixelLayoutRoundTrip() {
    QFETCH(int, bits);
    FrameRaster raster(320, 240, std::uint16_t(bits));
    const int bpp = bits / 8;
    // Takes y from the top of the picture and leaves a fourth byte untouched, so the check on that
    // byte below sees what the raster put there.
    auto put = [&](int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        std::uint8_t* p = raster.Row(y) + x * bpp;
        p[0] = b, p[1] = g, p[2] = r;
    };
    // The corners are chosen because they are the first and the last pixel in the file, which
    // shows up a flipped or mirrored picture.
    put(0, 239, 10, 20, 30);  // bottom-left
    put(319, 0, 40, 50, 60);  // top-right
    put(5, 7, 255, 0, 0);

    QByteArray file = FrameFileBytes(MakeBmpHeader(raster), raster);
    // 30, 20, 10 in hex: blue comes first.
    QCOMPARE(file.mid(54, 3), QByteArray("\x1e\x14\x0a", 3));
    // Row 0 is stored last, so its rightmost pixel fills the final bpp bytes, here 60, 50, 40.
    QCOMPARE(file.mid(file.size() - bpp, 3), QByteArray("\x3c\x32\x28", 3));
    if (bits == 32) {
        for (qsizetype at = 54 + 3; at < file.size(); at += 4) QCOMPARE(int(file[at]), 0);
    }

    // The buffer reads from file itself, not from a copy, so file must outlive the reader.
    QBuffer buffer(&file);
    QImageReader reader(&buffer, "bmp");
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), QSize(320, 240));
    QCOMPARE(image.pixelColor(0, 239), QColor(10, 20, 30));
    QCOMPARE(image.pixelColor(319, 0), QColor(40, 50, 60));
    QCOMPARE(image.pixelColor(5, 7), QColor(255, 0, 0));
    // The neighbour of the red pixel is still white, so a write covers one pixel only.
    QCOMPARE(image.pixelColor(6, 7), QColor(255, 255, 255));
}

void tst_BmpFile::newRasterIsWhite() {
    for (std::uint16_t bits : {std::uint16_t(24), std::uint16_t(32)}) {
        const FrameRaster raster(640, 480, bits);
        const std::uint8_t* p = raster.Pixels();
        for (std::size_t i = 0; i < raster.ImageSize(); ++i) {
            // At 32 bits the bytes at 3, 7, 11 and so on are the unused ones and start at 0, not
            // 255.
            const bool fourth = bits == 32 && i % 4 == 3;
            QCOMPARE(int(p[i]), fourth ? 0 : 255);
        }
    }
}

// A size past the address space fails cleanly instead of wrapping to a small buffer.
void tst_BmpFile::rasterTooLargeFails() {
    try {
        // The size would be 2^64 - 2^34 + 4 bytes; in 32-bit arithmetic that wraps to just 4.
        const FrameRaster raster(2147483647, 2147483647, 32);
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.Text(), QStringLiteral("システム リソースが足りません"));
    }
}

QTEST_GUILESS_MAIN(tst_BmpFile)
#include "tst_bmp_file.moc"
