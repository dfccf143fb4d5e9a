#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "encoders.h"
#include "failure.h"
#include "font_faces.h"
#include "live_clocks.h"
#include "manifest.h"
#include "recording_view.h"
#include "run.h"
#include "test_support.h"

namespace {

RunSettings EightToNine(FrameSizeChoice size = FrameSizeChoice::Size320x240,
                        ColourDepthChoice depth = ColourDepthChoice::Bits24) {
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 8;
    s.EndHour = 9;
    s.IntervalSeconds = 15;
    s.FrameSize = size;
    s.ColourDepth = depth;
    return s;
}

QString FramePath(const QString& root, const QString& time, const char* extension) {
    return root + "/240315/24031508/24031508" + time + extension;
}

// A big-endian or little-endian TIFF reader, just enough for EXIF's date tags: independent of
// the writer's layout.
class ExifReader {
public:
    explicit ExifReader(const QByteArray& jpeg) {
        for (int at = 2; at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xff;) {
            const int marker = quint8(jpeg[at + 1]);
            const int length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
            if (marker == 0xe1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6)) {
                m_tiff = jpeg.mid(at + 10, length - 8);
                break;
            }
            if (marker == 0xda) break;  // the image data: no EXIF before it
            at += 2 + length;
        }
        m_big = m_tiff.startsWith("MM");
    }

    // The ASCII value of `tag` in IFD0 or, for `inExif`, in the Exif IFD; empty when absent.
    QString Text(int tag, bool inExif) const {
        if (m_tiff.size() < 8) return {};
        int ifd = int(U(4, 4));
        if (inExif) ifd = int(Find(ifd, 0x8769, true));
        if (ifd <= 0) return {};
        const int entry = int(Find(ifd, tag, false));
        if (entry <= 0) return {};
        const int count = int(U(entry + 4, 4));
        const int at = count <= 4 ? entry + 8 : int(U(entry + 8, 4));
        return QString::fromLatin1(m_tiff.mid(at, count)).section(QChar(0), 0, 0);
    }

private:
    quint32 U(int at, int bytes) const {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i) {
            const quint32 b = quint8(m_tiff[at + (m_big ? i : bytes - 1 - i)]);
            v = v << 8 | b;
        }
        return v;
    }
    // The entry's offset, or with `value` its 4-byte value.
    qint64 Find(int ifd, int tag, bool value) const {
        const int count = int(U(ifd, 2));
        for (int i = 0; i < count; ++i) {
            const int entry = ifd + 2 + 12 * i;
            if (int(U(entry, 2)) == tag) return value ? qint64(U(entry + 8, 4)) : entry;
        }
        return -1;
    }

    QByteArray m_tiff;
    bool m_big = false;
};

// Mean absolute difference of two images' channels, averaged over 8 x 8 cells of `area` first:
// a lossy codec moves an edge's colour, not a cell's.
double CellDifference(const QImage& a, const QImage& b, const QRect& area) {
    double sum = 0;
    int cells = 0;
    for (int top = area.top(); top + 8 <= area.bottom() + 1; top += 8) {
        for (int left = area.left(); left + 8 <= area.right() + 1; left += 8) {
            double d[3] = {0, 0, 0};
            for (int y = top; y < top + 8; ++y) {
                for (int x = left; x < left + 8; ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    d[0] += qRed(p) - qRed(q);
                    d[1] += qGreen(p) - qGreen(q);
                    d[2] += qBlue(p) - qBlue(q);
                }
            }
            sum += (std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2])) / 64;
            ++cells;
        }
    }
    return sum / (3.0 * cells);
}

}  // namespace

class tst_Formats : public QObject {
    Q_OBJECT
private slots:
    void init();
    void readersSeeTheFrameAndItsStamp_data();
    void readersSeeTheFrameAndItsStamp();
    void liveJpegCarriesTheZonesOffset();
    void severalJobsWriteInStampOrder_data();
    void severalJobsWriteInStampOrder();
    void faultEndsTheRunAtThatFrame_data();
    void faultEndsTheRunAtThatFrame();
    void runStaysWithinTheEstimate_data();
    void runStaysWithinTheEstimate();
    void severalWritersTakeQuartersOfAnHour_data();
    void severalWritersTakeQuartersOfAnHour();

private:
    RunOptions Options(const QString& root, FrameFileFormat format = FrameFileFormat::Bmp) const {
        RunOptions options = TestRunOptions(root);
        options.fileFormat = format;
        // One writer, in stamp order, fed by three encoders, unless a test asks for more.
        options.jobs = format == FrameFileFormat::Bmp ? 1 : 3;
        options.writers = 1;
        return options;
    }
    // The first `frames` frames of 08:00-09:00 at 15 s.
    void Write(const RunSettings& s, RunOptions options, int frames) {
        RecordingView view;
        options.stopRequested = [&view, frames] { return view.steps >= frames; };
        RunFrames(s, view, options);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Formats::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Formats::readersSeeTheFrameAndItsStamp_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("depth");
    for (const FrameFileFormat format : {FrameFileFormat::Jpeg, FrameFileFormat::Png}) {
        for (const FrameSizeChoice size :
             {FrameSizeChoice::Size320x240, FrameSizeChoice::Size640x480}) {
            for (const ColourDepthChoice depth : {ColourDepthChoice::Bits24, ColourDepthChoice::Bits32}) {
                QTest::addRow("%s %s %s", ExtensionOf(format) + 1,
                              size == FrameSizeChoice::Size320x240 ? "320x240" : "640x480",
                              depth == ColourDepthChoice::Bits24 ? "24" : "32")
                    << int(format) << int(size) << int(depth);
            }
        }
    }
}

// Qt's image reader, beside the BMP of the same stamp: a PNG holds its pixels exactly; a JPEG
// decodes at its size, red ground and the caption box where the BMP has them. The stamp is in
// EXIF (read here by a reader of our own that follows the TIFF offsets) and in PNG's tIME (UTC:
// the zone is +05:45) and "Creation Time".
void tst_Formats::readersSeeTheFrameAndItsStamp() {
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(int, depth);
    const ZoneForTest inZone("Asia/Kathmandu");
    const auto fileFormat = FrameFileFormat(format);
    const RunSettings s = EightToNine(FrameSizeChoice(size), ColourDepthChoice(depth));
    Write(s, Options(m_dir->filePath("bmp")), 3);
    Write(s, Options(m_dir->filePath("enc"), fileFormat), 3);
    const QString bmpPath = FramePath(m_dir->filePath("bmp"), "0030", ".bmp");
    const QString path = FramePath(m_dir->filePath("enc"), "0030", ExtensionOf(fileFormat));

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray(fileFormat == FrameFileFormat::Jpeg ? "jpeg" : "png"));
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    const QImage bmp(bmpPath);
    QCOMPARE(image.size(), bmp.size());
    const QByteArray bytes = ReadAll(path);
    if (fileFormat == FrameFileFormat::Png) {
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), bmp.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(image.hasAlphaChannel(), depth == int(ColourDepthChoice::Bits32));
        if (image.hasAlphaChannel()) {
            const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < argb.height(); ++y)
                for (int x = 0; x < argb.width(); ++x) QCOMPARE(qAlpha(argb.pixel(x, y)), 255);
        }
        QCOMPARE(image.text("Creation Time"), QStringLiteral("2024-03-15T08:00:30"));
        QCOMPARE(PngTime(bytes), QStringLiteral("2024-03-15T02:15:30"));
        return;
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QImage ref = bmp.convertToFormat(QImage::Format_RGB32);
    const double everywhere = CellDifference(rgb, ref, rgb.rect());
    QVERIFY2(everywhere < 12, qPrintable(QString::number(everywhere)));
    const QRect box(48, 48, 160, 24);  // the caption box's cells and those around it
    const double caption = CellDifference(rgb, ref, box);
    QVERIFY2(caption < 20, qPrintable(QString::number(caption)));
    const QRgb ground = rgb.pixel(image.width() - 5, image.height() - 5);  // a red cell
    QVERIFY2(qRed(ground) > 200 && qGreen(ground) < 60 && qBlue(ground) < 60,
             qPrintable(QString::number(ground, 16)));
    const ExifReader exif(bytes);
    QCOMPARE(exif.Text(0x9003, true), QStringLiteral("2024:03:15 08:00:30"));  // DateTimeOriginal
    QCOMPARE(exif.Text(0x0132, false), QStringLiteral("2024:03:15 08:00:30"));  // DateTime
    QCOMPARE(exif.Text(0x9011, true), QString());  // no offset at disk speed
}

// Live, the offset of the zone the frame was recorded in: +05:45; the chroma as asked.
void tst_Formats::liveJpegCarriesTheZonesOffset() {
    const ZoneForTest inZone("Asia/Kathmandu");
    const RunSettings s = EightToNine();
    FakeClock fake;
    fake.now = UtcNs(s.RunDate, 2, 14, 58);  // 07:59:58
    const LiveClock clock = fake.Clock();
    RunOptions options = Options(m_dir->path(), FrameFileFormat::Jpeg);
    options.live = &clock;
    options.liveFrom = fake.now;
    options.chroma = JpegChroma::Full444;
    Write(s, options, 2);
    const QByteArray jpeg = ReadAll(FramePath(m_dir->path(), "0015", ".jpg"));
    const ExifReader exif(jpeg);
    QCOMPARE(exif.Text(0x9003, true), QStringLiteral("2024:03:15 08:00:15"));
    QCOMPARE(exif.Text(0x9011, true), QStringLiteral("+05:45"));
    // Sampled as asked: the luma's factors in the frame header, 1 x 1 for 4:4:4.
    const qsizetype sof = jpeg.indexOf("\xff\xc0");
    QVERIFY(sof > 0);
    QCOMPARE(int(quint8(jpeg[sof + 11])), 0x11);
}

void tst_Formats::severalJobsWriteInStampOrder_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("jpeg") << int(FrameFileFormat::Jpeg);
    QTest::newRow("png") << int(FrameFileFormat::Png);
}

// Four threads encode for one writer: the frames are created in stamp order, each whole, every
// one there.
void tst_Formats::severalJobsWriteInStampOrder() {
    QFETCH(int, format);
    RunOptions options = Options(m_dir->path(), FrameFileFormat(format));
    options.jobs = 4;
    QStringList created;
    options.fileCalls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT) created << QString::fromLatin1(name);
        return ::openat(folder, name, flags, mode);
    };
    RecordingView view;
    const RunResult result = RunFrames(EightToNine(), view, options);
    QCOMPARE(result.written, 240);
    QCOMPARE(created.size(), 240);
    QStringList sorted = created;
    sorted.sort();
    QCOMPARE(created, sorted);
    for (const QString& f : FilesUnder(m_dir->path()))
        QVERIFY2(!QImage(m_dir->filePath(f)).isNull(), qPrintable(f));
}

void tst_Formats::faultEndsTheRunAtThatFrame_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("fault");
    for (const FrameFileFormat format : {FrameFileFormat::Jpeg, FrameFileFormat::Png}) {
        for (const char* fault : {"encode", "write"})
            QTest::addRow("%s, %s", ExtensionOf(format) + 1, fault) << int(format) << fault;
    }
}

// The 30th frame cannot be encoded, or written: the run ends there with the 29 before it whole
// at their names, and nothing after it published, though the threads had encoded ahead.
void tst_Formats::faultEndsTheRunAtThatFrame() {
    QFETCH(int, format);
    QFETCH(QString, fault);
    RunOptions options = Options(m_dir->path(), FrameFileFormat(format));
    options.jobs = 4;
    // The 30th frame fails only once three frames after it are being encoded: the threads are
    // ahead of the writer, and nothing of theirs may be published.
    std::mutex encodedMutex;
    std::condition_variable encodedMore;
    int encoded = 0;
    const auto awaitThreeAhead = [&] {
        std::unique_lock lock(encodedMutex);
        return encodedMore.wait_for(lock, std::chrono::seconds(30), [&] { return encoded >= 33; });
    };
    bool ahead = false;
    options.encode = [&](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
                         std::vector<std::uint8_t>& file) {
        {
            std::lock_guard lock(encodedMutex);
            ++encoded;
        }
        encodedMore.notify_all();
        if (fault == "encode" && time.minute == 7 && time.second == 15) {
            ahead = awaitThreeAhead();
            throw Failure(QStringLiteral("encoding failed"));
        }
        encoder.Encode(raster, time, file);
    };
    int writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (fault == "write" && ++writes == 30) {
            ahead = awaitThreeAhead();
            errno = EIO;
            return -1;
        }
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    QString failure;
    try {
        RunFrames(EightToNine(), view, options);
    } catch (const Failure& f) {
        failure = f.Detail().isEmpty() ? f.Text() : f.Detail();
    }
    const char* extension = ExtensionOf(FrameFileFormat(format));
    const QString frame = QDir(m_dir->path()).absoluteFilePath(
        QStringLiteral("240315/24031508/240315080715%1").arg(extension));
    QCOMPARE(failure, frame + ": " +
                          (fault == "encode" ? QStringLiteral("encoding failed")
                                             : SystemErrorText(EIO)));
    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 29);
    QCOMPARE(files.last(), QStringLiteral("240315/24031508/240315080700%1").arg(extension));
    QCOMPARE(view.steps, 29);
    QCOMPARE(QDir(m_dir->filePath("240315/24031508")).entryList(QDir::Hidden | QDir::Files).size(),
             29);
    QVERIFY(ahead);
}

void tst_Formats::runStaysWithinTheEstimate_data() { readersSeeTheFrameAndItsStamp_data(); }

// The whole run writes at most 1 % more than the estimate's frames times its size per frame.
void tst_Formats::runStaysWithinTheEstimate() {
    QFETCH(int, format);
    QFETCH(int, size);
    QFETCH(int, depth);
    const RunSettings s = EightToNine(FrameSizeChoice(size), ColourDepthChoice(depth));
    const RunOptions options = Options(m_dir->path(), FrameFileFormat(format));
    const std::int64_t kb = EncodedFrameKB(s, options, CaptionGlyphs(options.captionFont));
    RecordingView view;
    RunFrames(s, view, options);
    qint64 written = 0;
    for (const QString& f : FilesUnder(m_dir->path())) written += QFileInfo(m_dir->filePath(f)).size();
    const qint64 estimated = CountRunFrames(s, options) * kb * 1024;
    QVERIFY2(written <= estimated * 101 / 100,
             qPrintable(QStringLiteral("%1 written, %2 estimated").arg(written).arg(estimated)));
    QVERIFY2(written > estimated / 2, qPrintable(QString::number(written)));
}

void tst_Formats::severalWritersTakeQuartersOfAnHour_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("ending");
    for (const FrameFileFormat format : {FrameFileFormat::Bmp, FrameFileFormat::Jpeg}) {
        QTest::addRow("%s, whole run", ExtensionOf(format) + 1) << int(format) << "";
        QTest::addRow("%s, a write fails", ExtensionOf(format) + 1) << int(format) << "fail";
        QTest::addRow("%s, stopped", ExtensionOf(format) + 1) << int(format) << "stop";
    }
    QTest::newRow("jpg, an encoding fails") << int(FrameFileFormat::Jpeg) << "encode";
    QTest::newRow("png, whole run") << int(FrameFileFormat::Png) << "";
}

// Four writers, each on its own quarters of an hour (each fed by its own encoder for JPEG and
// PNG): the tree of one writer, byte for byte, its manifest in the schedule's order, the progress
// over all. A failure in one writer, or a stop, ends them all with every frame there whole and
// listed, the failing one not.
void tst_Formats::severalWritersTakeQuartersOfAnHour() {
    QFETCH(int, format);
    QFETCH(QString, ending);
    const auto fileFormat = FrameFileFormat(format);
    RunSettings s = EightToNine();
    s.EndHour = 12;
    Write(s, Options(m_dir->filePath("one"), fileFormat), 960);

    // The stop is asked for once every writer waits in a write past the 300th; they go on only
    // once the run has taken the stop in (its manifest's next tick), so a writer that went on
    // after it is seen, however the threads are scheduled.
    std::mutex stopMutex;
    std::condition_variable stopTaken;
    int waiting = 0;
    bool asked = false;
    bool taken = false;
    int late = 0;  // frames begun after the stop was asked for
    FILE* file = std::fopen(qPrintable(m_dir->filePath("m.csv")), "w");
    Manifest manifest(file, QStringLiteral("m.csv"), [&] {
        std::lock_guard lock(stopMutex);
        if (asked && !taken) {
            taken = true;
            stopTaken.notify_all();
        }
        return std::int64_t(0);
    });
    RunOptions options = Options(m_dir->filePath("four"), fileFormat);
    options.jobs = 4;
    options.writers = 4;
    options.manifest = &manifest;
    std::atomic<int> encodes = 0;
    options.encode = [&](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
                         std::vector<std::uint8_t>& out) {
        if (ending == "encode" && ++encodes == 300) throw Failure(QStringLiteral("encoding failed"));
        encoder.Encode(raster, time, out);
    };
    std::atomic<int> writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        const int write = ++writes;
        if (ending == "fail" && write == 300) {
            errno = EIO;
            return -1;
        }
        if (ending == "stop") {
            std::unique_lock lock(stopMutex);
            if (asked) {
                ++late;
            } else if (write > 300) {
                ++waiting;
                stopTaken.wait_for(lock, std::chrono::seconds(30), [&] { return taken; });
            }
        }
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    options.stopRequested = [&] {
        if (ending != "stop") return false;
        std::lock_guard lock(stopMutex);
        return asked = asked || waiting == options.jobs;
    };
    QString failure;
    RunResult result;
    try {
        result = RunFrames(s, view, options);
    } catch (const Failure& f) {
        failure = f.Detail();
    }
    std::fclose(file);
    QCOMPARE(failure.isEmpty(), ending.isEmpty() || ending == "stop");
    if (!failure.isEmpty()) {
        const QString failed = failure.section(QStringLiteral(": "), 0, 0);
        QVERIFY2(failed.endsWith(ExtensionOf(fileFormat)) && !QFileInfo::exists(failed),
                 qPrintable(failure));
        QVERIFY2(failure.endsWith(ending == "fail" ? SystemErrorText(EIO) : "encoding failed"),
                 qPrintable(failure));
    }
    const QStringList files = FilesUnder(m_dir->filePath("four"));
    for (const QString& f : files) {
        QVERIFY2(ReadAll(m_dir->filePath("four/" + f)) == ReadAll(m_dir->filePath("one/" + f)),
                 qPrintable(f));
    }
    QStringList listed;
    const QStringList lines = QString::fromUtf8(ReadAll(m_dir->filePath("m.csv"))).split("\r\n");
    for (const QString& line : lines.mid(1, lines.size() - 2)) listed << line.section(u',', 0, 0);
    QStringList sorted = files;
    sorted.sort();
    QCOMPARE(listed, sorted);
    QCOMPARE(view.steps, files.size());
    if (ending.isEmpty()) {
        QCOMPARE(files, FilesUnder(m_dir->filePath("one")));
        QCOMPARE(result.written, 960);
    } else if (ending == "stop") {
        QVERIFY2(files.size() < 960, qPrintable(QString::number(files.size())));
    }
    if (ending == "stop") {
        // A writer ends after the frame it is writing.
        QCOMPARE(late, 0);
        QVERIFY(result.stopped);
        QCOMPARE(result.written, files.size());
    }
    // A failure ends the others after their frame: most of the run's frames are never written.
    // (Run on to its end, every one but the failing frame would be.)
    if (ending == "fail") QVERIFY2(files.size() < 720, qPrintable(QString::number(files.size())));
}

QTEST_MAIN(tst_Formats)
#include "tst_formats.moc"
