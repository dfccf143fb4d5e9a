#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bmp_file.h"
#include "failure.h"
#include "font_faces.h"
#include "live_clocks.h"
#include "manifest.h"
#include "name_pattern.h"
#include "output_names.h"
#include "painting.h"
#include "recording_view.h"
#include "run_fixtures.h"
#include "run.h"
#include "scratch_file_system.h"
#include "test_support.h"
#include "thread_start.h"

namespace {

// Every file below root with a hash of its bytes.
QMap<QString, size_t> TreeDigest(const QString& root) {
    QMap<QString, size_t> digest;
    for (const QString& f : FilesUnder(root)) digest[f] = qHash(ReadAll(QDir(root).filePath(f)), 0);
    return digest;
}

// The lowest descriptor limit that leaves exactly `spare` numbers free below it, whatever the
// process inherited: a gap in the table is room, a descriptor above the limit is none.
rlim_t LimitLeaving(int spare) {
    int fd = 0;
    for (int free = 0; free < spare; ++fd) free += fcntl(fd, F_GETFD) == -1 && errno == EBADF;
    return rlim_t(fd);
}

// Under the sanitizers the process needs two of its own at the least: UBSan reads an object's
// memory through a pipe the first time it checks its dynamic type (a thread's state, here).
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSanitizerDescriptors = 2;
#else
constexpr int kSanitizerDescriptors = 0;
#endif

}  // namespace

class tst_DiskSpeed : public QObject {
    Q_OBJECT
private slots:
    void init();
    void multiHourRunWritesTreeAndReports();
    void framesAreTheirStampsPaintedAfresh_data();
    void framesAreTheirStampsPaintedAfresh();
    void secondRunReplacesEveryFile();
    void rerunUnderLowDescriptorLimit_data();
    void rerunUnderLowDescriptorLimit();
    void rerunOnDiskFullUntilOldFilesAreFreed_data();
    void rerunOnDiskFullUntilOldFilesAreFreed();
    void failureEndsRunAndRestoresView_data();
    void failureEndsRunAndRestoresView();
    void folderFailureGivesItsCause_data();
    void folderFailureGivesItsCause();
    void faceWithoutInkRefusesTheRun();
    void severalDaysInOneRun();
    void stopRequestEndsAfterAWholeFrame();

private:
    RunOptions Options(const QString& root) const { return TestRunOptions(root); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_DiskSpeed::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_DiskSpeed::multiHourRunWritesTreeAndReports() {
    const RunSettings s = EightToTen();
    RecordingView view;
    view.clock = {QTime(9, 5, 7), QTime(9, 7, 41)};
    RunFrames(s, view, Options(m_dir->path()));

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

void tst_DiskSpeed::framesAreTheirStampsPaintedAfresh_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("caption");
    QTest::newRow("first") << "240315/24031508/240315080000.bmp"
                           << "24/03/15 08:00:00";
    QTest::newRow("second") << "240315/24031508/240315080015.bmp"
                            << "24/03/15 08:00:15";
    QTest::newRow("next hour") << "240315/24031509/240315090000.bmp"
                               << "24/03/15 09:00:00";
    QTest::newRow("last") << "240315/24031509/240315095945.bmp"
                          << "24/03/15 09:59:45";
}

// Each file is exactly the ground and hatch with its own stamp's caption, painted on a new
// raster: the caption is the stamp's, drawn before the frame is written, whatever came before.
void tst_DiskSpeed::framesAreTheirStampsPaintedAfresh() {
    QFETCH(QString, frame);
    QFETCH(QString, caption);
    const RunSettings s = EightToTen();
    RecordingView view;
    const RunOptions options = Options(m_dir->path());
    RunFrames(s, view, options);

    FrameRaster raster(320, 240, 24);
    PaintFrameBackground(raster);
    DrawFrameCaption(raster, CaptionGlyphs(options.captionFont), caption.toStdString());
    const BmpHeader header = MakeBmpHeader(raster);
    QByteArray expected(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
    expected.append(reinterpret_cast<const char*>(raster.Pixels()), qsizetype(raster.ImageSize()));
    QVERIFY(ReadAll(m_dir->filePath(frame)) == expected);
}

// Every frame is written anew over what was in its place, and the screen goes through
// the same steps as on a fresh tree.
void tst_DiskSpeed::secondRunReplacesEveryFile() {
    const RunSettings s = EightToTen();
    RecordingView first;
    RunFrames(s, first, Options(m_dir->path()));
    const QMap<QString, size_t> fresh = TreeDigest(m_dir->path());
    for (const QString& f : fresh.keys()) QVERIFY(QFile::resize(m_dir->filePath(f), 7));

    RecordingView second;
    RunFrames(s, second, Options(m_dir->path()));
    QCOMPARE(TreeDigest(m_dir->path()), fresh);
    QCOMPARE(second.calls, first.calls);
    QCOMPARE(second.stepsWhenHidden, 480);
}

void tst_DiskSpeed::rerunUnderLowDescriptorLimit_data() {
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<int>("spare");  // descriptors the process may open beyond those it has
    QTest::addColumn<int>("bound");  // old files the run may hold at once
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("hours");       // from 08:00
    QTest::addColumn<QString>("refused");  // the role of the thread that cannot start, and
    QTest::addColumn<int>("which");        // which of them (from 1)
    const int bmp = int(FrameFileFormat::Bmp), jpeg = int(FrameFileFormat::Jpeg),
              png = int(FrameFileFormat::Png);
    for (const QString& fs : kScratchFileSystems) {
        const QByteArray on = (", " + fs).toUtf8();
        // The run's lock, the date folder, the hour folder and the frame: the least a run needs.
        QTest::newRow("none to spare" + on) << fs << 4 + kSanitizerDescriptors << 0 << bmp << 1 << 1 << "" << 0;
        // Beyond those, 16 left to the program and 4 to the writer.
        QTest::newRow("a few" + on) << fs << 25 << 4 << bmp << 1 << 1 << "" << 0;
        QTest::newRow("plenty" + on) << fs << 200 << 179 << bmp << 1 << 1 << "" << 0;
        // Two writers (an hour each), 4 descriptors each beside the lock: a budget counted for
        // one writer over-commits.
        QTest::newRow("jpeg --jobs 8, two writers" + on)
            << fs << 30 << 5 << jpeg << 8 << 2 << "" << 0;
        QTest::newRow("png --jobs 8, two writers" + on)
            << fs << 30 << 5 << png << 8 << 2 << "" << 0;
        QTest::newRow("bmp --jobs 8, two writers" + on)
            << fs << 30 << 5 << bmp << 8 << 2 << "" << 0;
    }
    // A thread that cannot start fails the run with its cause, once, at a whole frame; one of
    // the pools that only helps the writers does without it.
    const QString fs = kScratchFileSystems.first();
    QTest::newRow("the second writer cannot start")
        << fs << 200 << 0 << jpeg << 8 << 2 << "writer" << 2;
    QTest::newRow("an encoder cannot start") << fs << 200 << 0 << png << 8 << 2 << "encoder" << 3;
    QTest::newRow("no sync thread") << fs << 200 << 0 << bmp << 8 << 2 << "sync" << 1;
    QTest::newRow("no release thread") << fs << 200 << 0 << bmp << 1 << 1 << "release" << 1;
}

// Replacing old frames off the loop never costs a frame when descriptors are scarce: the run
// holds no more old files than it can spare, so no call ever meets a full descriptor table, and
// every frame is whole. A writer or an encoder that cannot start ends the run with that cause
// alone, every frame whole and the manifest listing exactly the frames it wrote.
void tst_DiskSpeed::rerunUnderLowDescriptorLimit() {
    QFETCH(QString, fileSystem);
    QFETCH(int, spare);
    QFETCH(int, bound);
    QFETCH(int, format);
    QFETCH(int, jobs);
    QFETCH(int, hours);
    QFETCH(QString, refused);
    QFETCH(int, which);
    const ScratchFileSystem scratch(fileSystem);
    if (!scratch.SkipReason().isEmpty()) QSKIP(qPrintable(scratch.SkipReason()));
    const QString root = scratch.Path();
    RunSettings s = EightToTen();
    s.EndHour = std::uint8_t(8 + hours);
    RunOptions options = Options(root);
    options.fileFormat = FrameFileFormat(format);
    options.jobs = jobs;
    RecordingView first;
    RunFrames(s, first, options);
    const QMap<QString, size_t> fresh = TreeDigest(root);

    // The pool's closers wait until the run has handed over all it may hold (as on a disk whose
    // old blocks take long to free), whatever the machine's speed; a bound never reached fails
    // the count below after the wait's limit instead of hanging.
    std::mutex mutex;
    std::condition_variable filled;
    bool full = false;
    int held = 0;
    int mostHeld = 0;
    int tableFull = 0;
    options.fileCalls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        const int fd = ::openat(folder, name, flags, mode);
        std::lock_guard lock(mutex);
        if (fd < 0 && (errno == EMFILE || errno == ENFILE)) ++tableFull;
        if (fd >= 0 && (flags & O_PATH)) mostHeld = std::max(mostHeld, ++held);
        if (held >= bound) {
            full = true;
            filled.notify_all();
        }
        return fd;
    };
    options.fileCalls.release = [&](int fd) {
        {
            std::unique_lock lock(mutex);
            filled.wait_for(lock, std::chrono::seconds(20), [&] { return full; });
            --held;
        }
        return ::close(fd);
    };
    int started = 0;  // of the refused role
    options.fileCalls.threadStart = [&](const char* role) {
        std::lock_guard lock(mutex);
        return refused == role && ++started == which ? EAGAIN : 0;
    };
    const QString manifestPath = m_dir->filePath("manifest.csv");  // outside the tree
    FILE* file = std::fopen(qPrintable(manifestPath), "w");
    Manifest manifest(file, manifestPath, [] { return 0; });
    options.manifest = &manifest;

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = LimitLeaving(spare);
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &low), 0);
    RecordingView second;
    QString failure;
    try {
        RunFrames(s, second, options);
    } catch (const Failure& f) {
        failure = f.Text() + (f.Detail().isEmpty() ? "" : "|" + f.Detail()) +
                  (f.Also() ? "|" + f.Also()->Text() : "");
    }
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &saved), 0);
    std::fclose(file);

    const bool fails = refused == "writer" || refused == "encoder";
    QCOMPARE(failure, fails ? ThreadFailure(EAGAIN).Text() : QString());
    QCOMPARE(tableFull, 0);
    if (!fails && refused.isEmpty()) QCOMPARE(mostHeld, bound);
    QCOMPARE(TreeDigest(root), fresh);
    const QByteArray rows = ReadAll(manifestPath);
    QVERIFY2(rows.endsWith("\r\n"), rows.right(80).constData());
    QCOMPARE(int(rows.count(",written\r\n")), second.steps);
    QCOMPARE(second.steps, fails ? second.steps : fresh.size());
    if (refused == "encoder") QCOMPARE(second.steps, 0);
}

// A disk whose room comes back only when the old frames' blocks are freed: each write that finds
// it full waits for the held old files and writes its frame again, so the rerun ends as a fresh
// run does.
void tst_DiskSpeed::rerunOnDiskFullUntilOldFilesAreFreed_data() {
    QTest::addColumn<QString>("fileSystem");
    for (const QString& fs : kScratchFileSystems) QTest::newRow(qPrintable(fs)) << fs;
}

void tst_DiskSpeed::rerunOnDiskFullUntilOldFilesAreFreed() {
    QFETCH(QString, fileSystem);
    const ScratchFileSystem scratch(fileSystem);
    if (!scratch.SkipReason().isEmpty()) QSKIP(qPrintable(scratch.SkipReason()));
    const QString root = scratch.Path();
    const RunSettings s = EightToTen();
    RecordingView first;
    RunFrames(s, first, Options(root));
    const QMap<QString, size_t> fresh = TreeDigest(root);

    RunOptions options = Options(root);
    int writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        // Every hundredth write from the second frame on finds the disk full. (The first has no
        // old file to wait for: its own stays until the new frame is whole.)
        if (writes++ % 100 == 1) {
            [[maybe_unused]] const ssize_t part = ::write(fd, parts[0].iov_base, parts[0].iov_len);
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, parts, count);
    };
    RecordingView second;
    QCOMPARE(FailureOfRun(second, options), QString());
    QCOMPARE(TreeDigest(root), fresh);
}

void tst_DiskSpeed::failureEndsRunAndRestoresView_data() {
    QTest::addColumn<QString>("blocked");  // a plain file put where a folder goes
    QTest::addColumn<int>("written");
    QTest::addColumn<QString>("failingFrame");
    QTest::newRow("second hour folder")
        << "240315/24031509" << 240 << "240315/24031509/240315090000.bmp";
    QTest::newRow("date folder") << "240315" << 0 << "240315/24031508/240315080000.bmp";
}

// The run stops at the frame that cannot be created; what was written stays, the screen is
// restored and no completion message is shown.
void tst_DiskSpeed::failureEndsRunAndRestoresView() {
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

void tst_DiskSpeed::folderFailureGivesItsCause_data() {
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
void tst_DiskSpeed::folderFailureGivesItsCause() {
    QFETCH(QString, refused);
    QFETCH(int, error);
    QFETCH(int, written);
    QFETCH(QString, failingFrame);
    const std::string refusedPath = QDir(m_dir->path()).absoluteFilePath(refused).toStdString();
    RunOptions options = Options(m_dir->path());
    options.fileCalls.mkdirat = [&](int folder, const char* name, mode_t mode) {
        const bool refuse = folder == AT_FDCWD ? name == refusedPath
                                               : refusedPath.ends_with(std::string("/") + name);
        if (refuse) {
            errno = error;
            return -1;
        }
        return ::mkdirat(folder, name, mode);
    };

    RecordingView view;
    const QString path = QDir(m_dir->path()).absoluteFilePath(failingFrame);
    QCOMPARE(
        FailureOfRun(view, options),
        QStringLiteral("ファイル \"%1\" (%2) を作成できません").arg(path, SystemErrorText(error)));
    QCOMPARE(FilesUnder(m_dir->path()).size(), written);
}

// A face that draws no figure: the run is refused with the canvas error before anything is made.
void tst_DiskSpeed::faceWithoutInkRefusesTheRun() {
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

// Two days of the last hour: one tree per date, one progress over both, one message.
void tst_DiskSpeed::severalDaysInOneRun() {
    RunSettings s = EightToTen();
    s.StartHour = 23;
    s.EndHour = 24;
    RunOptions options = Options(m_dir->path());
    options.days = 2;
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);
    QCOMPARE(result.written, 480);
    QVERIFY(!result.stopped);
    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 480);
    QCOMPARE(files.first(), QStringLiteral("240315/24031523/240315230000.bmp"));
    QCOMPARE(files[239], QStringLiteral("240315/24031523/240315235945.bmp"));
    QCOMPARE(files[240], QStringLiteral("240316/24031623/240316230000.bmp"));
    QCOMPARE(files.last(), QStringLiteral("240316/24031623/240316235945.bmp"));
    QCOMPARE(view.calls.filter("max").join(u','), QStringLiteral("max 480"));
    QCOMPARE(view.calls.filter("message").size(), 1);
    QCOMPARE(view.stepsWhenHidden, 480);
}

// A stop request is looked at after each whole frame: the run ends there, with every frame it
// wrote whole, the screen restored and no completion message.
void tst_DiskSpeed::stopRequestEndsAfterAWholeFrame() {
    RunOptions options = Options(m_dir->path());
    RecordingView view;
    options.stopRequested = [&view] { return view.steps >= 20; };
    const RunSettings s = EightToTen();
    const RunResult result = RunFrames(s, view, options);
    QVERIFY(result.stopped);
    QCOMPARE(result.written, 20);
    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 20);
    for (const QString& f : files) QCOMPARE(QFileInfo(m_dir->filePath(f)).size(), kFrameBytes);
    QCOMPARE(view.calls.filter("message").size(), 0);
    QVERIFY(!view.busy && !view.progressVisible);
}


QTEST_MAIN(tst_DiskSpeed)
#include "tst_disk_speed.moc"
