/*
 * Checks the table of frame formats against the geometry it describes. Each row picks a format by
 * size and depth, then compares its figure in KB, its texts and its dimensions. The figure is also
 * worked out again from a raster of that geometry, so a table and a row that are wrong in the same
 * way still fail.
 */
#include <QTest>

#include "frame_format.h"
#include "frame_raster.h"

Q_DECLARE_METATYPE(FrameSizeChoice)
Q_DECLARE_METATYPE(ColourDepthChoice)

class tst_FrameFormat : public QObject {
    Q_OBJECT
private slots:
    void frameFormats_data();
    void frameFormats();
};

void tst_FrameFormat::frameFormats_data() {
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

// The table's figure is the length of the file the run writes for its geometry, in KiB rounded up.
void tst_FrameFormat::frameFormats() {
    QFETCH(FrameSizeChoice, size);
    QFETCH(ColourDepthChoice, depth);
    QFETCH(int, kb);
    QFETCH(QString, texts);
    const FrameFormat& f = ChooseFrameFormat(size, depth);
    QCOMPARE(f.kbPerFrame, kb);
    QCOMPARE(QString::fromUtf8(f.sizeText) + QString::fromUtf8(f.depthText), texts);
    // The row's tag doubles as the expected geometry, so a renamed row fails here.
    QCOMPARE(QStringLiteral("%1x%2x%3").arg(f.width).arg(f.height).arg(f.bitsPerPixel),
             QString::fromLatin1(QTest::currentDataTag()));
    const FrameRaster raster(f.width, f.height, f.bitsPerPixel);
    // Adding 1023 makes the division round up: 320 x 240 x 3 + 54 = 230454 bytes is a little over
    // 225 KiB and gives 226.
    QCOMPARE(std::int64_t((54 + raster.ImageSize() + 1023) / 1024), std::int64_t(kb));
}

QTEST_GUILESS_MAIN(tst_FrameFormat)
#include "tst_frame_format.moc"
