#include <QTest>

#include "format_kb.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "run.h"

class tst_FormatKB : public QObject {
    Q_OBJECT
private slots:
    void formatKB_data();
    void formatKB();
    void frameFormats_data();
    void frameFormats();
};

void tst_FormatKB::formatKB_data() {
    QTest::addColumn<int>("kb");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("1023") << 1023 << "."
                          << "0MB";
    QTest::newRow("240 frames of 226") << 240 * 226 << "."
                                       << "52MB";
    QTest::newRow("2^20") << 1048576 << "."
                          << "1024MB";
    QTest::newRow("2^20 + 1") << 1048577 << "."
                              << "1.000GB";
    QTest::newRow("3 * 2^19") << 3 * (1 << 19) << "."
                              << "1.5GB";
    QTest::newRow("2^21") << (1 << 21) << "."
                          << "2GB";
    QTest::newRow("2^30 - 1") << (1 << 30) - 1 << "."
                              << "1023.GB";
    QTest::newRow("largest run") << 23 * 3600 * 1201 << "."
                                 << "94.83GB";
    QTest::newRow("clamped free space") << 2147483647 << "."
                                        << "2047.GB";
    QTest::newRow("comma") << 3 * (1 << 19) << ","
                           << "1,5GB";
    QTest::newRow("no separator set") << 3 * (1 << 19) << ""
                                      << "1.5GB";
}

void tst_FormatKB::formatKB() {
    QFETCH(int, kb);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(FormatKB(kb, separator), text);
}

void tst_FormatKB::frameFormats_data() {
    QTest::addColumn<FrameSizeChoice>("size");
    QTest::addColumn<ColourDepthChoice>("depth");
    QTest::addColumn<int>("kb");
    QTest::addColumn<QString>("texts");
    QTest::newRow("320x240x24") << FrameSizeChoice::Size320x240 << ColourDepthChoice::Bits24 << 226
                                << "320X240の24bit画像:1枚あたり226KB";
    QTest::newRow("320x240x32") << FrameSizeChoice::Size320x240 << ColourDepthChoice::Bits32 << 301
                                << "320X240の32bit画像:1枚あたり301KB";
    QTest::newRow("640x480x24") << FrameSizeChoice::Size640x480 << ColourDepthChoice::Bits24 << 901
                                << "640X480の24bit画像:1枚あたり901KB";
    QTest::newRow("640x480x32") << FrameSizeChoice::Size640x480 << ColourDepthChoice::Bits32 << 1201
                                << "640X480の32bit画像:1枚あたり1201KB";
}

// The table's figure is the file length in KiB rounded up, and its geometry is the raster's.
void tst_FormatKB::frameFormats() {
    QFETCH(FrameSizeChoice, size);
    QFETCH(ColourDepthChoice, depth);
    QFETCH(int, kb);
    QFETCH(QString, texts);
    const FrameFormat& f = ChooseFrameFormat(size, depth);
    QCOMPARE(f.kbPerFrame, kb);
    QCOMPARE(QString::fromUtf8(f.sizeText) + QString::fromUtf8(f.depthText), texts);
    RunSettings s;
    s.FrameSize = size;
    s.ColourDepth = depth;
    const FrameGeometry g = GeometryOf(s);
    QCOMPARE(f.width, g.width);
    QCOMPARE(f.height, g.height);
    QCOMPARE(f.bitsPerPixel, g.bitsPerPixel);
    const FrameRaster raster(g.width, g.height, g.bitsPerPixel);
    QCOMPARE(std::int64_t((54 + raster.ImageSize() + 1023) / 1024), std::int64_t(kb));
}

QTEST_GUILESS_MAIN(tst_FormatKB)
#include "tst_format_kb.moc"
