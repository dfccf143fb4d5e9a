#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include "bmp_file.h"
#include "failure.h"
#include "painting.h"
#include "font_faces.h"
#include "recording_view.h"
#include "run.h"
#include "test_support.h"

namespace {

constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

RunSettings EightToTen() {
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 8;
    s.EndHour = 10;
    s.IntervalSeconds = 15;
    return s;
}

// The text of the failure that ends an 08-10 run; empty when it ends without one.
QString FailureOfRun(RecordingView& view, const RunOptions& options) {
    const RunSettings s = EightToTen();
    try {
        RunFrames(s, CountFrames(s), view, options);
    } catch (const Failure& f) {
        return f.Text();
    }
    return QString();
}

// Every file below root with a hash of its bytes.
QMap<QString, size_t> TreeDigest(const QString& root) {
    QMap<QString, size_t> digest;
    for (const QString& f : FilesUnder(root)) digest[f] = qHash(ReadAll(QDir(root).filePath(f)), 0);
    return digest;
}

// Every open descriptor, whatever it names (a file, a pipe, a device), less the listing's own.
int OpenDescriptorCount() {
    const QDir::Filters all = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;
    return QDir("/proc/self/fd").entryList(all).size() - 1;
}

}  // namespace

class tst_Run : public QObject {
    Q_OBJECT
private slots:
    void init();
    void multiHourRunWritesTreeAndReports();
    void framesAreTheirStampsPaintedAfresh_data();
    void framesAreTheirStampsPaintedAfresh();
    void secondRunReplacesEveryFile();
    void rerunUnderLowDescriptorLimit_data();
    void rerunUnderLowDescriptorLimit();
    void rerunOnDiskFullUntilOldFilesAreFreed();
    void failureEndsRunAndRestoresView_data();
    void failureEndsRunAndRestoresView();
    void folderFailureGivesItsCause_data();
    void folderFailureGivesItsCause();
    void faceWithoutInkRefusesTheRun();

private:
    RunOptions Options(const QString& root) const {
        return {[root] { return QDir(root).absolutePath().toStdString() + '/'; }, QLocale("ja_JP"),
                CaptionFont(96, QStringLiteral("DejaVu Sans"))};
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Run::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Run::multiHourRunWritesTreeAndReports() {
    const RunSettings s = EightToTen();
    RecordingView view;
    view.clock = {QTime(9, 5, 7), QTime(9, 7, 41)};
    RunFrames(s, CountFrames(s), view, Options(m_dir->path()));

    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 480);
    QCOMPARE(files.first(), QStringLiteral("240315/24031508/240315080000.bmp"));
    QCOMPARE(files[239], QStringLiteral("240315/24031508/240315085945.bmp"));
    QCOMPARE(files[240], QStringLiteral("240315/24031509/240315090000.bmp"));
    QCOMPARE(files.last(), QStringLiteral("240315/24031509/240315095945.bmp"));
    for (const QString& f : files) QCOMPARE(QFileInfo(m_dir->filePath(f)).size(), kFrameBytes);

    QCOMPARE(view.steps, 480);
    QCOMPARE(view.stepsWhenHidden, 480);
    QCOMPARE(view.calls,
             (QStringList{"time", "busy", "min 0", "max 480", "position 0", "show", "hide",
                          "restore", "time", "message どうでもいいけど|9:05:07 - 9:07:41"}));
}

void tst_Run::framesAreTheirStampsPaintedAfresh_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first") << "240315/24031508/240315080000.bmp" << "24/03/15 08:00:00";
    QTest::newRow("second") << "240315/24031508/240315080015.bmp" << "24/03/15 08:00:15";
    QTest::newRow("next hour") << "240315/24031509/240315090000.bmp" << "24/03/15 09:00:00";
    QTest::newRow("last") << "240315/24031509/240315095945.bmp" << "24/03/15 09:59:45";
}

// Each file is exactly the ground and hatch with its own stamp's caption, painted on a new
// raster: the caption is the stamp's, drawn before the frame is written, whatever came before.
void tst_Run::framesAreTheirStampsPaintedAfresh() {
    QFETCH(QString, frame);
    QFETCH(QString, caption);
    const RunSettings s = EightToTen();
    RecordingView view;
    const RunOptions options = Options(m_dir->path());
    RunFrames(s, CountFrames(s), view, options);

    FrameRaster raster(320, 240, 24);
    PaintFrameBackground(raster);
    DrawFrameCaption(raster, CaptionGlyphs(options.captionFont), caption.toStdString());
    const BmpHeader header = MakeBmpHeader(raster);
    QByteArray expected(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
    expected.append(reinterpret_cast<const char*>(raster.Pixels()), qsizetype(raster.ImageSize()));
    QVERIFY(ReadAll(m_dir->filePath(frame)) == expected);
}

// Every frame is deleted and written anew, whatever was in its place, and the screen goes through
// the same steps as on a fresh tree.
void tst_Run::secondRunReplacesEveryFile() {
    const RunSettings s = EightToTen();
    RecordingView first;
    RunFrames(s, CountFrames(s), first, Options(m_dir->path()));
    const QMap<QString, size_t> fresh = TreeDigest(m_dir->path());
    for (const QString& f : fresh.keys()) QVERIFY(QFile::resize(m_dir->filePath(f), 7));

    RecordingView second;
    RunFrames(s, CountFrames(s), second, Options(m_dir->path()));
    QCOMPARE(TreeDigest(m_dir->path()), fresh);
    QCOMPARE(second.calls, first.calls);
    QCOMPARE(second.stepsWhenHidden, 480);
}

void tst_Run::rerunUnderLowDescriptorLimit_data() {
    QTest::addColumn<int>("spare");  // descriptors the process may open beyond those it has
    QTest::newRow("2") << 2;
    QTest::newRow("20") << 20;
    QTest::newRow("40") << 40;
    QTest::newRow("80") << 80;
}

// Replacing old frames off the loop never costs a frame when descriptors are scarce: every one is
// whole, as the plain delete-then-create order leaves them.
void tst_Run::rerunUnderLowDescriptorLimit() {
    QFETCH(int, spare);
    RunSettings s = EightToTen();
    s.EndHour = 9;
    RecordingView first;
    RunFrames(s, CountFrames(s), first, Options(m_dir->path()));
    const QMap<QString, size_t> fresh = TreeDigest(m_dir->path());

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(OpenDescriptorCount() + spare);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Freeing an old file's blocks takes a while, as on a disk the tree has been synced to.
    RunOptions options = Options(m_dir->path());
    options.fileCalls.close = [](int fd) {
        QThread::usleep(2000);
        return ::close(fd);
    };
    RecordingView second;
    QString failure;
    try {
        RunFrames(s, CountFrames(s), second, options);
    } catch (const Failure& f) {
        failure = f.Text();
    }
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);

    QCOMPARE(failure, QString());
    QCOMPARE(TreeDigest(m_dir->path()), fresh);
}

// A disk whose room comes back only when the old frames' blocks are freed: each write that finds
// it full waits for the held old files and writes its frame again, so the rerun ends as a fresh
// run does.
void tst_Run::rerunOnDiskFullUntilOldFilesAreFreed() {
    const RunSettings s = EightToTen();
    RecordingView first;
    RunFrames(s, CountFrames(s), first, Options(m_dir->path()));
    const QMap<QString, size_t> fresh = TreeDigest(m_dir->path());

    RunOptions options = Options(m_dir->path());
    int writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        // The first frame, and every hundredth write after it, finds the disk full.
        if (writes++ % 100 == 0) {
            (void)::write(fd, parts[0].iov_base, parts[0].iov_len);
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, parts, count);
    };
    RecordingView second;
    QCOMPARE(FailureOfRun(second, options), QString());
    QCOMPARE(TreeDigest(m_dir->path()), fresh);
}

void tst_Run::failureEndsRunAndRestoresView_data() {
    QTest::addColumn<QString>("blocked");  // a plain file put where a folder goes
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("failingFrame");
    QTest::newRow("second hour folder")
        << "240315/24031509" << 240 << "240315/24031509/240315090000.bmp";
    QTest::newRow("date folder") << "240315" << 0 << "240315/24031508/240315080000.bmp";
}

// The run stops at the frame that cannot be created; what was written stays, the screen is
// restored and no completion message is shown.
void tst_Run::failureEndsRunAndRestoresView() {
    QFETCH(QString, blocked);
    QFETCH(int, written);
    QFETCH(QString, failingFrame);
    QVERIFY(QDir(m_dir->path()).mkpath(QFileInfo(blocked).path()));
    QVERIFY(WriteAll(m_dir->filePath(blocked), QByteArray()));

    RecordingView view;
    const QString path = QDir(m_dir->path()).absoluteFilePath(failingFrame);
    QCOMPARE(FailureOfRun(view, Options(m_dir->path())),
             QStringLiteral("ファイル \"%1\" (%2) を作成できません")
                 .arg(path, SystemErrorText(ENOTDIR)));
    QCOMPARE(FilesUnder(m_dir->path()).size(), written + 1);  // + the blocking file
    QCOMPARE(view.steps, written);
    QVERIFY(!view.busy);
    QVERIFY(!view.progressVisible);
    QCOMPARE(view.calls.filter("message").size(), 0);
    QCOMPARE(view.calls.filter("time").size(), 1);
}

void tst_Run::folderFailureGivesItsCause_data() {
    QTest::addColumn<QString>("refused");  // the folder whose creation fails
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("failingFrame");
    QTest::newRow("program folder not writable")
        << "240315" << int(EACCES) << 0 << "240315/24031508/240315080000.bmp";
    QTest::newRow("inodes run out at the next hour")
        << "240315/24031509" << int(ENOSPC) << 240 << "240315/24031509/240315090000.bmp";
}

// The frame's create fails with ENOENT, but the box names why its folder could not be made.
void tst_Run::folderFailureGivesItsCause() {
    QFETCH(QString, refused);
    QFETCH(int, error);
    QFETCH(int, written);
    QFETCH(QString, failingFrame);
    const std::string refusedPath = QDir(m_dir->path()).absoluteFilePath(refused).toStdString();
    RunOptions options = Options(m_dir->path());
    options.makeFolder = [&](const std::string& path) {
        return path == refusedPath ? error : MakeFolder(path);
    };

    RecordingView view;
    const QString path = QDir(m_dir->path()).absoluteFilePath(failingFrame);
    QCOMPARE(
        FailureOfRun(view, options),
        QStringLiteral("ファイル \"%1\" (%2) を作成できません").arg(path, SystemErrorText(error)));
    QCOMPARE(FilesUnder(m_dir->path()).size(), written);
}

// A face that draws no figure: the run is refused with the canvas error before anything is made.
void tst_Run::faceWithoutInkRefusesTheRun() {
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(DAYFRAMES_BLANK_FONT));
    QVERIFY(id >= 0);
    RunOptions options = Options(m_dir->path());
    options.captionFont = CaptionFont(96, QFontDatabase::applicationFontFamilies(id).value(0));

    RecordingView view;
    QCOMPARE(FailureOfRun(view, options), QStringLiteral("Canvas に対する描画ができません"));
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QVERIFY(!view.busy);
    QFontDatabase::removeApplicationFont(id);
}

QTEST_MAIN(tst_Run)
#include "tst_run.moc"
