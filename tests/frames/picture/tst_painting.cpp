/*
 * Compares painted frames pixel by pixel with a picture worked out apart from the painting code: a
 * red ground with a black grid, and a black box with red glyphs whose corner is at 50,50. The
 * background is painted first and the caption over it, since the caption replaces what lies under
 * its box. Most tests paint in memory; the last one makes a run on disk and reads two of its files
 * back. The size of the box is asked of CaptionGlyphs, so it follows the font in use.
 */
#include <QDir>
#include <QFontDatabase>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "bmp_file.h"
#include "font_faces.h"
#include "painting.h"
#include "recording_view.h"
#include "run.h"

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// Pixels are stored as blue, green, red, so the bytes are taken in reverse. The fourth byte of a
// 32-bit pixel is left out and has checks of its own.
Rgb At(const FrameRaster& raster, int x, int y) {
    const std::uint8_t* p = raster.Row(y) + x * raster.BytesPerPixel();
    return {p[2], p[1], p[0]};
}

// The outermost pixel on each side is not part of the grid: column 0 stays red although 0 is a
// multiple of 8. At 320 x 240 the grid spans columns 1 to 318 and rows 1 to 238.
bool OnGrid(const FrameRaster& r, int x, int y) {
    const bool inside = x >= 1 && y >= 1 && x <= r.Width() - 2 && y <= r.Height() - 2;
    return inside && (x % 8 == 0 || y % 8 == 0);
}

// Naming the face keeps the glyph widths apart from the locale, by which CaptionFont() can also
// choose.
QFont TestFont(int ppi = 96) { return CaptionFont(ppi, QStringLiteral("DejaVu Sans")); }

}  // namespace

class tst_Painting : public QObject {
    Q_OBJECT
private slots:
    void backgroundIsRedWithGrid_data();
    void backgroundIsRedWithGrid();
    void captionBoxIsBlackWithRedGlyphs();
    void captionTwiceChangesNothing();
    void captionsDifferOnlyInsideTheBox();
    void captionClippedAtLargePpi();
    void runPainterMatchesFullPainting_data();
    void runPainterMatchesFullPainting();
    void pixelSize_data();
    void pixelSize();
    void faceFollowsSystemLocale();
    void runFramesReadBackAsThePicture();
};

void tst_Painting::backgroundIsRedWithGrid_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::newRow("320x240x24") << 320 << 240 << 24;
    QTest::newRow("640x480x32") << 640 << 480 << 32;
}

// Black exactly on the rows and columns at multiples of 8 inside the red ring, red elsewhere;
// the fourth byte of a 32-bit pixel stays 0.
void tst_Painting::backgroundIsRedWithGrid() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    FrameRaster raster(width, height, std::uint16_t(bits));
    PaintFrameBackground(raster);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb expected = OnGrid(raster, x, y) ? Rgb{0, 0, 0} : Rgb{255, 0, 0};
            // The message names the pixel, which a bare comparison of two colours would not.
            if (!(At(raster, x, y) == expected))
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            if (bits == 32) QCOMPARE(int(raster.Row(y)[x * 4 + 3]), 0);
        }
    }
}

void tst_Painting::captionBoxIsBlackWithRedGlyphs() {
    const CaptionGlyphs glyphs(TestFont());
    const std::string caption = "24/03/15 09:30:15";
    FrameRaster raster(320, 240, 32);
    PaintFrameBackground(raster);
    DrawFrameCaption(raster, glyphs, caption);

    const int right = 50 + glyphs.TextWidth(caption);
    const int bottom = 50 + glyphs.LineHeight();
    // The box has to end inside the frame, so that the loop below also meets background to the
    // right of it.
    QVERIFY2(right > 150 && right < 320, qPrintable(QString::number(right)));
    // 27 is the em height at 96 ppi, as in pixelSize_data().
    QVERIFY(glyphs.LineHeight() >= 27);
    int fullRed = 0;
    int black = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const Rgb p = At(raster, x, y);
            QCOMPARE(int(raster.Row(y)[x * 4 + 3]), 0);
            if (x >= 50 && x < right && y >= 50 && y < bottom) {
                // Smoothed glyph edges may have any red from 0 to 255, so only green and blue are
                // fixed here. The two counts take just the pure red and pure black pixels.
                QVERIFY2(p.g == 0 && p.b == 0,
                         qPrintable(QStringLiteral("box pixel %1,%2").arg(x).arg(y)));
                fullRed += p.r == 255;
                black += p.r == 0;
            } else {
                QVERIFY(p == (OnGrid(raster, x, y) ? Rgb{0, 0, 0} : Rgb{255, 0, 0}));
            }
        }
    }
    QVERIFY2(fullRed > 100, qPrintable(QString::number(fullRed)));  // the glyphs are there
    QVERIFY2(black > fullRed, qPrintable(QString::number(black)));  // on a black box
}

void tst_Painting::captionTwiceChangesNothing() {
    const CaptionGlyphs glyphs(TestFont());
    FrameRaster raster(320, 240, 24);
    PaintFrameBackground(raster);
    DrawFrameCaption(raster, glyphs, "99/12/31 23:59:59");
    // This must be a copy, as Pixels() points into the raster that the second call paints.
    const std::vector<std::uint8_t> once(raster.Pixels(), raster.Pixels() + raster.ImageSize());
    // Smoothed edges blended over the old caption would grow brighter. Equal bytes show that the
    // box is painted afresh.
    DrawFrameCaption(raster, glyphs, "99/12/31 23:59:59");
    QVERIFY(std::equal(once.begin(), once.end(), raster.Pixels()));
}

// A caption painted over another gives exactly the picture of the second one alone.
void tst_Painting::captionsDifferOnlyInsideTheBox() {
    const CaptionGlyphs glyphs(TestFont());
    FrameRaster over(320, 240, 24);
    PaintFrameBackground(over);
    DrawFrameCaption(over, glyphs, "24/03/15 09:30:15");
    DrawFrameCaption(over, glyphs, "24/03/15 18:47:06");
    FrameRaster fresh(320, 240, 24);
    PaintFrameBackground(fresh);
    DrawFrameCaption(fresh, glyphs, "24/03/15 18:47:06");
    QVERIFY(std::equal(fresh.Pixels(), fresh.Pixels() + fresh.ImageSize(), over.Pixels()));
}

void tst_Painting::captionClippedAtLargePpi() {
    const CaptionGlyphs glyphs(TestFont(960));
    // The checks of clipping need a box that runs over both the right and the bottom edge, so that
    // is made sure of first.
    QVERIFY(50 + glyphs.TextWidth("24/03/15 09:30:15") > 320);
    QVERIFY(50 + glyphs.LineHeight() > 240);
    FrameRaster raster(320, 240, 24);
    PaintFrameBackground(raster);
    DrawFrameCaption(raster, glyphs, "24/03/15 09:30:15");
    // The box reaches the far corner; nothing above or left of it changed.
    QCOMPARE(At(raster, 319, 239).g + At(raster, 319, 239).b, 0);
    // Column 49 and row 49 are the last before the box. Both points lie on the outer ring, where
    // the background is red and has no grid.
    QCOMPARE(At(raster, 49, 239), (Rgb{255, 0, 0}));
    QCOMPARE(At(raster, 319, 49), (Rgb{255, 0, 0}));
}

void tst_Painting::runPainterMatchesFullPainting_data() {
    QTest::addColumn<QString>("face");
    QTest::newRow("figures of one width") << "DejaVu Sans";
    QTest::newRow("figures of their own widths") << "Dayframes Proportional";
}

// The run's painter repaints only what changed; after every caption its raster must equal a
// fresh frame of that caption, also when characters of other widths come and go and the box
// grows or shrinks.
void tst_Painting::runPainterMatchesFullPainting() {
    QFETCH(QString, face);
    // addApplicationFont() returns -1 when the file cannot be loaded. It has to come before the
    // face is used, or Qt would put another face in its place.
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(DAYFRAMES_PROPORTIONAL_FONT)) >= 0);
    QFont font = TestFont();
    font.setFamily(face);
    const CaptionGlyphs glyphs(font);
    // Shows that the figures really differ in width. With a substituted face this row could merely
    // repeat the first one.
    if (face != "DejaVu Sans") QVERIFY(glyphs.Of('1').advance < glyphs.Of('9').advance);
    FrameRaster incremental(320, 240, 24);
    PaintFrameBackground(incremental);
    FrameCaptionPainter painter(incremental, glyphs);
    // The order matters, as each caption goes over the one before: 10:00:07 changes a single
    // figure, 11:11:17 comes twice, the one cut off at 11:1 shrinks the box, and the nines change
    // every figure and widen it again.
    const char* captions[] = {"24/03/15 09:59:45", "24/03/15 10:00:00", "24/03/15 10:00:07",
                              "24/03/15 11:11:11", "24/03/15 11:11:17", "24/03/15 11:11:17",
                              "24/03/15 11:1",     "99/99/99 99:99:99", "24/03/15 00:00:00",
                              "24/03/15 19:59:59", "24/03/15 11:11:11"};
    for (const char* caption : captions) {
        painter.Draw(caption);
        // Drawn whole on a new background for each caption, so a trace left by the incremental
        // painter shows at the first caption that leaves it.
        FrameRaster fresh(320, 240, 24);
        PaintFrameBackground(fresh);
        DrawFrameCaption(fresh, glyphs, caption);
        QVERIFY2(
            std::equal(fresh.Pixels(), fresh.Pixels() + fresh.ImageSize(), incremental.Pixels()),
            caption);
    }
}

// The screen's logical dpi and device pixel ratio as Qt 6 reports them, the ppi they make, and
// the caption's em height at that ppi.
void tst_Painting::pixelSize_data() {
    QTest::addColumn<double>("logicalDpi");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("ppi");
    QTest::addColumn<int>("pixels");
    // The ppi is the dpi times the ratio, 96 x 1.25 = 120. The heights fit ppi x 20 / 72, rounded,
    // and never under 1: 96 gives 26.67 and so 27, 9 gives 2.5 and so 3.
    QTest::newRow("96") << 96.0 << 1.0 << 96 << 27;
    QTest::newRow("Xft.dpi 120: 96 x 1.25") << 96.0 << 1.25 << 120 << 33;
    QTest::newRow("Xft.dpi 144: 96 x 1.5") << 96.0 << 1.5 << 144 << 40;
    QTest::newRow("QT_FONT_DPI 144, unscaled") << 144.0 << 1.0 << 144 << 40;
    QTest::newRow("9, a half rounds up") << 9.0 << 1.0 << 9 << 3;
    QTest::newRow("1 ppi still draws: 1 px") << 1.0 << 1.0 << 1 << 1;
    QTest::newRow("0 ppi still draws: 1 px") << 0.0 << 1.0 << 0 << 1;
}

void tst_Painting::pixelSize() {
    QFETCH(double, logicalDpi);
    QFETCH(double, ratio);
    QFETCH(int, ppi);
    QFETCH(int, pixels);
    QCOMPARE(ScreenPpi(logicalDpi, ratio), ppi);
    QCOMPARE(CaptionPixelSize(ppi), pixels);
    const QFont font = CaptionFont(ppi, QLocale(QLocale::English));
    // QFont::pixelSize() is -1 for a font sized in points, so this also shows that the size was
    // set in pixels.
    QCOMPARE(font.pixelSize(), pixels);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());
    QCOMPARE(font.weight(), QFont::Normal);
}

void tst_Painting::faceFollowsSystemLocale() {
    QCOMPARE(CaptionFont(96, QLocale(QLocale::Japanese)).family(), kJapaneseFace);
    QCOMPARE(CaptionFont(96, QLocale(QLocale::German)).family(), kWesternFace);
}

// Frames of a run read back through a real BMP reader: red ground, grid, and every pair of
// frames equal outside the caption box.
void tst_Painting::runFramesReadBackAsThePicture() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 7;
    s.EndHour = 8;
    s.ColourDepth = ColourDepthChoice::Bits32;
    RecordingView view;
    const QFont font = TestFont();
    RunFrames(s, view, {[&] { return dir.path().toStdString() + '/'; }, QLocale::c(), font});

    const CaptionGlyphs glyphs(font);
    // Measured for the first caption but used for both frames: the figures of this face have one
    // width, so the box is the same.
    const QRect box(50, 50, glyphs.TextWidth("24/03/15 07:00:00"), glyphs.LineHeight());
    const QImage first = QImageReader(dir.filePath("240315/24031507/240315070000.bmp")).read();
    // The end hour is left out, so with 15 s between frames the last one is 07:59:45.
    const QImage last = QImageReader(dir.filePath("240315/24031507/240315075945.bmp")).read();
    QCOMPARE(first.size(), QSize(320, 240));
    QCOMPARE(last.size(), QSize(320, 240));
    bool captionsDiffer = false;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            const QRgb a = first.pixel(x, y);
            const QRgb b = last.pixel(x, y);
            if (box.contains(x, y)) {
                captionsDiffer = captionsDiffer || a != b;
                QCOMPARE(qGreen(a) + qBlue(a), 0);
            } else {
                QCOMPARE(a, b);
            }
        }
    }
    // Without this, two frames with the same caption would pass the comparison.
    QVERIFY(captionsDiffer);
    // One pixel of each kind, all left of the box: the outer ring, a crossing of the grid (8 and
    // 200 are multiples of 8) and the ground inside a cell.
    QCOMPARE(QColor(first.pixel(0, 0)), QColor(255, 0, 0));
    QCOMPARE(QColor(first.pixel(8, 200)), QColor(0, 0, 0));
    QCOMPARE(QColor(first.pixel(9, 201)), QColor(255, 0, 0));
}

// Fonts and glyphs need a GUI application, so the guiless main will not do here.
QTEST_MAIN(tst_Painting)
#include "tst_painting.moc"
