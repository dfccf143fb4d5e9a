#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

#include "encoders.h"
#include "font_faces.h"
#include "frame_raster.h"
#include "painting.h"

// JPEG frames as strict readers want them. Everything is read back here by readers of the
// test's own (TIFF's IFDs, the frame header) or by others (Qt's decoder, exiftool), never by the
// writer's code.

namespace {

// EXIF's TIFF, either byte order: the fields of IFD0 and of the Exif IFD, in file order.
class Tiff {
public:
    struct Field {
        int tag = 0, type = 0;
        quint32 count = 0;
        QByteArray value;  // its count's values, from the entry or from where it points
    };

    explicit Tiff(const QByteArray& jpeg) {
        for (int at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
            const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
            if (quint8(jpeg[at + 1]) == 0xe1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6))
                m_tiff = jpeg.mid(at + 10, length - 8);
            at += 2 + length;
        }
        m_big = m_tiff.startsWith("MM");
    }
    bool Valid() const { return m_tiff.size() >= 8 && U(2, 2) == 42; }
    QList<Field> Ifd0() const { return Fields(int(U(4, 4))); }
    QList<Field> ExifIfd() const {
        for (const Field& f : Ifd0())
            if (f.tag == 0x8769) return Fields(int(Number(f)));
        return {};
    }
    // A SHORT's, LONG's or RATIONAL's numerator (index 0) or denominator (1).
    quint32 Number(const Field& f, int index = 0) const {
        const int size = f.type == 3 ? 2 : 4;
        quint32 v = 0;
        for (int i = 0; i < size; ++i)
            v = v << 8 | quint8(f.value[index * size + (m_big ? i : size - 1 - i)]);
        return v;
    }

private:
    quint32 U(int at, int bytes) const {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | quint8(m_tiff[at + (m_big ? i : bytes - 1 - i)]);
        return v;
    }
    QList<Field> Fields(int ifd) const {
        static const int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1};
        QList<Field> fields;
        for (int i = 0; ifd > 0 && i < int(U(ifd, 2)); ++i) {
            const int entry = ifd + 2 + 12 * i;
            Field f{int(U(entry, 2)), int(U(entry + 2, 2)), U(entry + 4, 4), {}};
            const int bytes = int(f.count) * (f.type < 8 ? kSizes[f.type] : 0);
            const int at = bytes <= 4 ? entry + 8 : int(U(entry + 8, 4));
            f.value = m_tiff.mid(at, bytes);
            if (bytes > 4 && at % 2 != 0) f.value.clear();  // TIFF's values lie at even offsets
            fields << f;
        }
        return fields;
    }

    QByteArray m_tiff;
    bool m_big = false;
};

std::optional<Tiff::Field> Find(const QList<Tiff::Field>& fields, int tag) {
    for (const Tiff::Field& f : fields)
        if (f.tag == tag) return f;
    return std::nullopt;
}

// The luma component's sampling factors in the frame header (SOF0): 0x22 for 4:2:0, 0x11 for
// 4:4:4; the chroma components' are 0x11 either way.
QList<int> SamplingFactors(const QByteArray& jpeg) {
    for (int at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
        const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (quint8(jpeg[at + 1]) == 0xc0) {
            QList<int> factors;
            for (int c = 0; c < quint8(jpeg[at + 9]); ++c) factors << quint8(jpeg[at + 11 + 3 * c]);
            return factors;
        }
        at += 2 + length;
    }
    return {};
}

// A painted frame of the size and depth, captioned.
struct Frame {
    FrameRaster raster;
    Frame(int width, int height, int bits) : raster(width, height, std::uint16_t(bits)) {
        PaintFrameBackground(raster);
        const CaptionGlyphs glyphs(CaptionFont(kLayoutPpi, kWesternFace));
        DrawFrameCaption(raster, glyphs, "24/03/15 08:00:30");
    }
    QByteArray Jpeg(int quality, JpegChroma chroma, bool live = false) const {
        FrameEncoder encoder(FrameFileFormat::Jpeg, quality, chroma);
        StampTime time;
        time.year = 2024, time.month = 3, time.day = 15, time.hour = 8, time.second = 30;
        time.offsetKnown = live;  // a live frame's zone: +05:45
        time.offsetSeconds = live ? 5 * 3600 + 45 * 60 : 0;
        std::vector<std::uint8_t> file;
        encoder.Encode(raster, time, file);
        return QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    }
    // The PSNR of `image` against the frame's own pixels, over R, G and B.
    double Psnr(const QImage& image) const {
        double squares = 0;
        for (int y = 0; y < raster.Height(); ++y) {
            const std::uint8_t* in = raster.Row(y);
            for (int x = 0; x < raster.Width(); ++x, in += raster.BytesPerPixel()) {
                const QRgb p = image.pixel(x, y);
                for (const int d : {qRed(p) - in[2], qGreen(p) - in[1], qBlue(p) - in[0]})
                    squares += double(d) * d;
            }
        }
        const double mse = squares / (3.0 * raster.Width() * raster.Height());
        return 10 * std::log10(255.0 * 255.0 / mse);
    }
};

}  // namespace

class tst_JpegFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterFaceSubstitutions(); }
    void exifHoldsTheRequiredTags_data();
    void exifHoldsTheRequiredTags();
    void exiftoolFindsNothingToWarnOf();
    void fullChromaKeepsTheGridSharp();
};

void tst_JpegFiles::exifHoldsTheRequiredTags_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("chroma");
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}})
        for (const int bits : {24, 32})
            for (const JpegChroma chroma : {JpegChroma::Sub420, JpegChroma::Full444})
                QTest::addRow("%dx%d %d %s", w, h, bits,
                              chroma == JpegChroma::Sub420 ? "4:2:0" : "4:4:4")
                    << w << h << bits << int(chroma);
}

// EXIF 2.32's tags a JPEG file must have, of their types and values, each IFD in ascending
// tag order; the header samples the chroma as asked.
void tst_JpegFiles::exifHoldsTheRequiredTags() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bits);
    QFETCH(int, chroma);
    const QByteArray jpeg = Frame(width, height, bits).Jpeg(90, JpegChroma(chroma));
    const Tiff tiff(jpeg);
    QVERIFY(tiff.Valid());
    for (const QList<Tiff::Field>& ifd : {tiff.Ifd0(), tiff.ExifIfd()}) {
        QVERIFY(!ifd.isEmpty());
        for (qsizetype i = 1; i < ifd.size(); ++i) QVERIFY(ifd[i - 1].tag < ifd[i].tag);
    }
    struct Wanted {
        bool inExif;
        int tag, type;
        quint32 value, denominator;  // a number's value; UNDEFINED: none
        QByteArray bytes;            // UNDEFINED's
    };
    const Wanted wanted[] = {
        {false, 0x011a, 5, 72, 1, {}},                       // XResolution
        {false, 0x011b, 5, 72, 1, {}},                       // YResolution
        {false, 0x0128, 3, 2, 0, {}},                        // ResolutionUnit: inches
        {false, 0x0213, 3, 1, 0, {}},                        // YCbCrPositioning: centred
        {true, 0x9101, 7, 0, 0, QByteArray("\1\2\3\0", 4)},  // ComponentsConfiguration
        {true, 0xa000, 7, 0, 0, "0100"},                     // FlashpixVersion
        {true, 0xa001, 3, 1, 0, {}},                         // ColorSpace: sRGB
        {true, 0xa002, 4, quint32(width), 0, {}},            // PixelXDimension
        {true, 0xa003, 4, quint32(height), 0, {}},           // PixelYDimension
        {true, 0x9000, 7, 0, 0, "0232"},                     // ExifVersion
    };
    for (const Wanted& w : wanted) {
        const auto f = Find(w.inExif ? tiff.ExifIfd() : tiff.Ifd0(), w.tag);
        QVERIFY2(f, qPrintable(QString::number(w.tag, 16)));
        QCOMPARE(f->type, w.type);
        QCOMPARE(f->count, w.type == 7 ? 4u : 1u);
        if (w.type == 7) {
            QCOMPARE(f->value, w.bytes);
            continue;
        }
        QCOMPARE(tiff.Number(*f), w.value);
        if (w.type == 5) QCOMPARE(tiff.Number(*f, 1), w.denominator);
    }
    const auto original = Find(tiff.ExifIfd(), 0x9003);
    QVERIFY(original);
    QCOMPARE(original->value, QByteArray("2024:03:15 08:00:30", 20));
    const int luma = chroma == int(JpegChroma::Sub420) ? 0x22 : 0x11;
    QCOMPARE(SamplingFactors(jpeg), (QList<int>{luma, 0x11, 0x11}));
}

// exiftool's validation of each size, depth and chroma finds nothing to warn of.
void tst_JpegFiles::exiftoolFindsNothingToWarnOf() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList files;
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{640, 480}}) {
        for (const int bits : {24, 32}) {
            for (const JpegChroma chroma : {JpegChroma::Sub420, JpegChroma::Full444}) {
                files << dir.filePath(
                    QStringLiteral("%1x%2-%3-%4.jpg").arg(w).arg(h).arg(bits).arg(int(chroma)));
                QFile file(files.last());
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(Frame(w, h, bits).Jpeg(90, chroma));
            }
        }
    }
    // And a live frame's, with its zone's offset.
    files << dir.filePath("live.jpg");
    QFile live(files.last());
    QVERIFY(live.open(QIODevice::WriteOnly));
    live.write(Frame(320, 240, 24).Jpeg(90, JpegChroma::Sub420, true));
    live.close();
    QProcess exiftool;
    exiftool.start("exiftool", QStringList{"-validate", "-warning", "-a", "-s"} + files);
    QVERIFY2(exiftool.waitForFinished(60000), "exiftool (bash tools/setup.sh installs it)");
    const QString out = QString::fromUtf8(exiftool.readAllStandardOutput());
    QCOMPARE(out.count(QStringLiteral("Validate                        : OK")), files.size());
    QVERIFY2(!out.contains(QStringLiteral("Warning")), qPrintable(out));
}

// The grid is one pixel wide: at a quarter of the chroma it smears whatever the quality; with
// all of it the frame comes back close.
void tst_JpegFiles::fullChromaKeepsTheGridSharp() {
    const Frame frame(320, 240, 24);
    const auto psnr = [&](int quality, JpegChroma chroma) {
        return frame.Psnr(QImage::fromData(frame.Jpeg(quality, chroma), "JPEG"));
    };
    const double sub90 = psnr(90, JpegChroma::Sub420), full90 = psnr(90, JpegChroma::Full444);
    qInfo("PSNR at 90: 4:2:0 %.1f dB, 4:4:4 %.1f dB; at 100: 4:2:0 %.1f dB, 4:4:4 %.1f dB", sub90,
          full90, psnr(100, JpegChroma::Sub420), psnr(100, JpegChroma::Full444));
    QVERIFY2(sub90 < 25, qPrintable(QString::number(sub90)));
    QVERIFY2(full90 > 30, qPrintable(QString::number(full90)));
}

QTEST_MAIN(tst_JpegFiles)
#include "tst_jpeg_files.moc"
