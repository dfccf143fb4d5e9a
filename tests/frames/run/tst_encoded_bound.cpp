/*
 * Encodes a frame for every stamp of one day and holds the largest file against the single figure
 * EncodedFrameBytes gives for the same settings. Each data row picks a format, frame size, depth,
 * face and quality. Six threads claim hours from a shared counter, each with its own raster and
 * encoder, and record the largest size per hour. The slots are compared with the estimate only
 * after the threads are joined.
 */
#include <QTest>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "encoders.h"
#include "font_faces.h"
#include "frame_format.h"
#include "output_names.h"
#include "painting.h"
#include "recording_view.h"
#include "run.h"

// The estimate's encoded frame is a bound over every caption a run paints: each frame of a day
// encoded, none larger.
class tst_EncodedBound : public QObject {
    Q_OBJECT
private slots:
    void noCaptionOfTheDayIsLarger_data();
    void noCaptionOfTheDayIsLarger();
};

void tst_EncodedBound::noCaptionOfTheDayIsLarger_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("face");
    QTest::addColumn<int>("quality");
    // The columns are int, so the enums are cast here and cast back after QFETCH.
    const auto jpeg = int(FrameFileFormat::Jpeg);
    const auto png = int(FrameFileFormat::Png);
    const int small = int(FrameSizeChoice::Size320x240);
    const int large = int(FrameSizeChoice::Size640x480);
    const int bits24 = int(ColourDepthChoice::Bits24);
    const int bits32 = int(ColourDepthChoice::Bits32);
    QTest::newRow("JPEG 320x240") << jpeg << small << bits24 << "DejaVu Sans" << 90;
    QTest::newRow("JPEG quality 1") << jpeg << small << bits24 << "DejaVu Sans" << 1;
    QTest::newRow("PNG 320x240x24") << png << small << bits24 << "DejaVu Sans" << 90;
    QTest::newRow("PNG 320x240x32 serif") << png << small << bits32 << "DejaVu Serif" << 90;
    QTest::newRow("PNG 640x480x32") << png << large << bits32 << "DejaVu Sans" << 90;
}

// Every stamp of 00-24 at 15 s, encoded on a few threads, each hour on one.
void tst_EncodedBound::noCaptionOfTheDayIsLarger() {
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(int, depth);
    QFETCH(QString, face);
    QFETCH(int, quality);
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 0;
    s.EndHour = 24;
    s.IntervalSeconds = 15;
    s.FrameSize = FrameSizeChoice(size);
    s.ColourDepth = ColourDepthChoice(depth);
    RunOptions options;
    options.captionFont = CaptionFont(96, face);
    options.fileFormat = FrameFileFormat(format);
    options.quality = quality;
    const CaptionGlyphs glyphs(options.captionFont);
    const std::int64_t bound = EncodedFrameBytes(s, options, glyphs);

    // Each fetch-and-increment hands an hour to one thread; a thread leaves on its first value of
    // 24 or more.
    std::atomic<int> nextHour = 0;
    // One slot per hour, written only by the thread that claimed it, so no lock is needed.
    std::vector<std::size_t> largest(24, 0);
    const auto encodeHours = [&] {
        const FrameFormat& f = FrameFormatOf(s);
        FrameRaster raster(f.width, f.height, f.bitsPerPixel);
        // Painted once per thread: the sizes are right only if DrawFrameCaption leaves nothing of
        // the previous caption.
        PaintFrameBackground(raster);
        FrameEncoder encoder(options.fileFormat, options.quality);
        // The same time goes into each encode, so between frames only the caption differs.
        StampTime time{2024, 3, 15, 0, 0, 0, 0, false, 0};
        std::vector<std::uint8_t> file;
        OutputNames names("", s.RunDate);
        for (int hour; (hour = nextHour++) < 24;) {
            // A private copy narrowed to one hour: 3600 / 15 = 240 stamps, and hour 23 ends at 24.
            RunSettings one = s;
            one.StartHour = std::uint8_t(hour);
            one.EndHour = std::uint8_t(hour + 1);
            EnumerateFrameStamps(one, [&](const FrameStamp& stamp) {
                names.SetStamp(stamp);
                DrawFrameCaption(raster, glyphs, names.Caption());
                encoder.Encode(raster, time, file);
                largest[std::size_t(hour)] = std::max(largest[std::size_t(hour)], file.size());
            });
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) threads.emplace_back(encodeHours);
    // The threads use this function's locals by reference, and joining makes their writes to
    // largest visible here.
    for (std::thread& t : threads) t.join();
    const std::size_t worst = *std::max_element(largest.begin(), largest.end());
    // With a worst of 10000 bytes, a bound from 10000 to 10400 passes both checks.
    QVERIFY2(std::int64_t(worst) <= bound,
             qPrintable(QStringLiteral("%1 bytes, bound %2").arg(worst).arg(bound)));
    // A bound, not a guess far above: within a few per cent of the worst.
    QVERIFY2(bound <= std::int64_t(worst) * 104 / 100,
             qPrintable(QStringLiteral("%1 bytes, bound %2").arg(worst).arg(bound)));
}

QTEST_MAIN(tst_EncodedBound)
#include "tst_encoded_bound.moc"
