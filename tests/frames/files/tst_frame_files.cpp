#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "failure.h"
#include "frame_files.h"
#include "recording_view.h"
#include "run.h"
#include "run_lock.h"
#include "test_support.h"

namespace {

constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

QString CreateError(const QString& path, int error) {
    return QStringLiteral("ファイル \"%1\" (%2) を作成できません")
        .arg(path, SystemErrorText(error));
}

QString Detail(const QString& path, int error) { return path + ": " + SystemErrorText(error); }

// One frame's folder tree under a test folder: <root>/240315/24031500/240315000000.bmp.
// Or a --names pattern's: its frame of 2024-03-15 00:00:00, the first of the run.
class Tree {
public:
    explicit Tree(const QString& pattern = {})
        : m_pattern(PatternOf(pattern)),
          m_names(m_dir.path().toStdString() + '/', QDate(2024, 3, 15), ".bmp",
                  m_pattern.IsEmpty() ? nullptr : &m_pattern) {
        m_names.SetStamp({0, 0, 0}, QDateTime(QDate(2024, 3, 15), QTime(0, 0), Qt::UTC)
                                        .toSecsSinceEpoch(), 1);
    }
    bool IsValid() const { return m_dir.isValid(); }
    OutputNames& Names() { return m_names; }
    QString Root() const { return m_dir.path(); }
    QString DateFolder() const { return QString::fromStdString(m_names.DateFolder()); }
    // The frame's folder: the hour folder, or a pattern's last level.
    QString HourFolder() const {
        return QString::fromStdString(std::string(m_names.FrameFolder()));
    }
    QString Frame() const { return QString::fromStdString(m_names.FramePath()); }
    bool MakeHourFolder() const { return QDir().mkpath(HourFolder()); }
    // Every entry of the hour folder, hidden ones too.
    QStringList HourEntries() const {
        return QDir(HourFolder())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    }

private:
    static NamePattern PatternOf(const QString& text) {
        QString problem;
        return text.isEmpty() ? NamePattern()
                              : NamePattern::Parse(text.toStdString(), ".bmp",
                                                   NameCharset::Portable, problem);
    }

    QTemporaryDir m_dir;
    NamePattern m_pattern;
    OutputNames m_names;
};

// A frame no stray byte could pass for.
FrameRaster TestRaster() {
    FrameRaster raster(320, 240, 24);
    raster.Pixels()[1000] = 7;
    return raster;
}

// The failure of one frame's write, as "text|detail"; empty when it is written.
QString FailureOfWrite(FrameFiles& files, Tree& tree, const FrameRaster& raster) {
    try {
        if (!tree.Names().DateFolder().empty()) files.OpenDateFolder(tree.Names().DateFolder());
        files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster);
        files.Flush();
    } catch (const Failure& f) {
        return f.Text() + u'|' + f.Detail();
    }
    return QString();
}

QString FailureOfWrite(FileCalls calls, Tree& tree, const FrameRaster& raster,
                       Publication publication = Publication::InPlace) {
    FrameFiles files(std::move(calls), publication);
    return FailureOfWrite(files, tree, raster);
}

}  // namespace

class tst_FrameFiles : public QObject {
    Q_OBJECT
private slots:
    void faultLeavesOldOrNewWhole_data();
    void faultLeavesOldOrNewWhole();
    void replacesWhatStandsThere_data();
    void replacesWhatStandsThere();
    void leftoversOfRunsNoLongerRunningAreRemoved_data();
    void leftoversOfRunsNoLongerRunningAreRemoved();
    void lockTellsARunningRunFromAnEndedOne();
    void temporaryFileReplacedIsNotPublished();
    void publicationOrder_data();
    void publicationOrder();
    void folderMovedBetweenFramesEndsTheRun_data();
    void folderMovedBetweenFramesEndsTheRun();
    void linkAtTheHourFolderIsNotFollowed();
    void linkedDateFolderIsFollowed();
    void everyLevelOfADeepTreeIsKept_data();
    void everyLevelOfADeepTreeIsKept();
    void folderSwappedDuringTheRunRedirectsNothing();
    void folderErrorIsTheReason_data();
    void folderErrorIsTheReason();
    void interruptedCallsAreMadeAgain();
    void fullDiskWaitsForTheOldFiles_data();
    void fullDiskWaitsForTheOldFiles();
    void noDescriptorLeftWaitsForTheOldFiles_data();
    void noDescriptorLeftWaitsForTheOldFiles();
};

void tst_FrameFiles::faultLeavesOldOrNewWhole_data() {
    QTest::addColumn<QString>("call");    // the call on the frame's file that fails
    QTest::addColumn<bool>("replacing");  // an older frame stands at the path
    QTest::addColumn<int>("publication");
    QTest::addColumn<int>("error");
    QTest::addColumn<bool>("createText");  // the create text, else the write text
    const int inPlace = int(Publication::InPlace);
    const int whole = int(Publication::WholeOnly);
    QTest::newRow("create, fresh") << "create" << false << inPlace << int(EACCES) << true;
    QTest::newRow("create, replacing") << "create" << true << inPlace << int(EACCES) << true;
    QTest::newRow("write, fresh") << "write" << false << inPlace << int(EIO) << false;
    QTest::newRow("write, replacing") << "write" << true << inPlace << int(ENOSPC) << false;
    QTest::newRow("close, fresh") << "close" << false << inPlace << int(EIO) << false;
    QTest::newRow("close, replacing") << "close" << true << inPlace << int(EDQUOT) << false;
    QTest::newRow("rename, replacing") << "rename" << true << inPlace << int(EROFS) << true;
    QTest::newRow("fdatasync, replacing") << "fdatasync" << true << inPlace << int(EIO) << false;
    QTest::newRow("write, fresh, published whole")
        << "write" << false << whole << int(EIO) << false;
    QTest::newRow("rename, fresh, published whole")
        << "rename" << false << whole << int(EXDEV) << true;
    QTest::newRow("fdatasync, fresh, published whole")
        << "fdatasync" << false << whole << int(ENOSPC) << false;
    QTest::newRow("no fault, fresh") << "" << false << inPlace << 0 << false;
    QTest::newRow("no fault, replacing") << "" << true << inPlace << 0 << false;
    QTest::newRow("no fault, published whole") << "" << true << whole << 0 << false;
}

// Whatever call fails, the frame's name holds the old frame as it was, or nothing when there was
// none, and no temporary file is left; the failure names the frame and the system's reason.
// Without a fault the new frame is there whole.
void tst_FrameFiles::faultLeavesOldOrNewWhole() {
    QFETCH(QString, call);
    QFETCH(bool, replacing);
    QFETCH(int, publication);
    QFETCH(int, error);
    QFETCH(bool, createText);
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    const QByteArray old(kFrameBytes, 'o');
    if (replacing) QVERIFY(WriteAll(tree.Frame(), old));

    FileCalls calls = SystemFileCalls();
    calls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        // The create of the file the frame's bytes go to.
        const bool ofTheFrame =
            (flags & O_CREAT) &&
            (!replacing || name[0] == '.' || Publication(publication) == Publication::WholeOnly);
        if (call == "create" && ofTheFrame) {
            errno = error;
            return -1;
        }
        return ::openat(folder, name, flags, mode);
    };
    calls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (call != "write") return ::writev(fd, parts, count);
        // Part of it, then the fault. (A cast to void does not quiet _FORTIFY_SOURCE's check.)
        [[maybe_unused]] const ssize_t part = ::write(fd, parts[0].iov_base, parts[0].iov_len);
        errno = error;
        return -1;
    };
    calls.close = [&](int fd) {
        const int result = ::close(fd);
        if (call != "close") return result;
        errno = error;
        return -1;
    };
    calls.renameat2 = [&](int from, const char* a, int to, const char* b, unsigned flags) {
        if (call != "rename") return ::renameat2(from, a, to, b, flags);
        errno = error;
        return -1;
    };
    calls.fdatasync = [&](int fd) {
        if (call != "fdatasync") return ::fdatasync(fd);
        errno = error;
        return -1;
    };

    const FrameRaster raster = TestRaster();
    const QString text = FailureOfWrite(calls, tree, raster, Publication(publication));
    const QString expected = error == 0
                                 ? QString()
                                 : (createText ? CreateError(tree.Frame(), error)
                                               : QStringLiteral("ストリームへの書き込みエラー")) +
                                       u'|' + Detail(tree.Frame(), error);
    QCOMPARE(text, expected);
    if (error == 0) {
        QCOMPARE(ReadAll(tree.Frame()), FrameFileBytes(MakeBmpHeader(raster), raster));
    } else if (replacing) {
        QCOMPARE(ReadAll(tree.Frame()), old);
    }
    QCOMPARE(tree.HourEntries(),
             error == 0 || replacing ? QStringList{"240315000000.bmp"} : QStringList());
}

void tst_FrameFiles::replacesWhatStandsThere_data() {
    QTest::addColumn<QString>("standing");  // what is at the frame's path before the write
    QTest::addColumn<int>("error");         // the create error, 0 when the frame is written
    QTest::newRow("nothing") << "nothing" << 0;
    QTest::newRow("older file") << "file" << 0;
    QTest::newRow("symlink to a file") << "symlink" << 0;
    QTest::newRow("dangling symlink") << "dangling" << 0;
    QTest::newRow("FIFO") << "fifo" << 0;
    QTest::newRow("hard link") << "hardlink" << 0;
    QTest::newRow("folder") << "folder" << int(EISDIR);
    QTest::newRow("plain file as the hour folder") << "file-as-folder" << int(ENOTDIR);
}

// The name becomes a new regular file of the frame's length; what it stood for elsewhere (a
// link's target, a hard link's other name) is as it was; a folder stays and fails the create.
void tst_FrameFiles::replacesWhatStandsThere() {
    QFETCH(QString, standing);
    QFETCH(int, error);
    Tree tree;
    QVERIFY(tree.IsValid());
    const QByteArray old(4096, 'o');
    const QString other = tree.Root() + "/other";
    const QString path = tree.Frame();
    if (standing == "file-as-folder") {
        QVERIFY(QDir().mkpath(tree.DateFolder()));
        QVERIFY(WriteAll(tree.HourFolder(), old));
    } else {
        QVERIFY(tree.MakeHourFolder());
    }
    if (standing == "file") QVERIFY(WriteAll(path, old));
    if (standing == "symlink" || standing == "hardlink") QVERIFY(WriteAll(other, old));
    if (standing == "symlink") QVERIFY(QFile::link(other, path));
    if (standing == "dangling") QCOMPARE(symlink("nowhere", qPrintable(path)), 0);
    if (standing == "fifo") QCOMPARE(mkfifo(qPrintable(path), 0666), 0);
    if (standing == "hardlink") QCOMPARE(link(qPrintable(other), qPrintable(path)), 0);
    if (standing == "folder") QVERIFY(QDir().mkdir(path));

    const QString failure = FailureOfWrite(SystemFileCalls(), tree, TestRaster());
    QCOMPARE(failure.section(u'|', 0, 0), error == 0 ? QString() : CreateError(path, error));
    const QFileInfo written(path);
    if (error == 0) {
        QVERIFY(written.isFile() && !written.isSymLink());
        QCOMPARE(written.size(), kFrameBytes);
        QCOMPARE(tree.HourEntries(), QStringList{"240315000000.bmp"});
    }
    if (standing == "symlink" || standing == "hardlink") QCOMPARE(ReadAll(other), old);
    if (standing == "file-as-folder") QCOMPARE(ReadAll(tree.HourFolder()), old);
    if (standing == "folder") QVERIFY(written.isDir());
}

void tst_FrameFiles::leftoversOfRunsNoLongerRunningAreRemoved_data() {
    QTest::addColumn<QString>("owner");  // whose temporary name stands in the hour folder
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("pattern");  // --names; empty: the default layout
    QTest::addColumn<QString>("frame");    // the frame whose temporary name it is
    const QString ours = "240315000145.bmp";
    QTest::newRow("a run whose lock is free") << "ended" << true << "" << ours;
    QTest::newRow("a run holding its lock") << "running" << false << "" << ours;
    QTest::newRow("this run, another frame") << "self" << false << "" << ours;
    QTest::newRow("an earlier version's run that ended") << "ended pid" << true << "" << ours;
    QTest::newRow("an earlier version's run still running") << "running pid" << false << ""
                                                            << ours;
    QTest::newRow("an earlier version's run, unnamed") << "unnamed" << true << "" << ours;
    // Its lock file left behind as a killed run leaves it: a run sweeps both.
    QTest::newRow("a run whose lock is free, met by a whole run") << "ended, whole run" << true
                                                                  << "" << ours;
    // A pattern's frames have its own shape; only a name it can give is a leftover.
    QTest::newRow("--names, motion's layout") << "ended" << true << "%Y%m%d/%H%M%S-00"
                                              << "100000-00.bmp";
    QTest::newRow("--names, six levels") << "ended" << true << "cam/%Y/%m/%d/%H/%M/%S"
                                         << "45.bmp";
    QTest::newRow("--names, flat epoch seconds") << "ended" << true << "%s" << "1710460905.bmp";
    QTest::newRow("--names, a counter") << "ended" << true << "seq/%6N" << "0000012.bmp";
    QTest::newRow("--names, a run holding its lock") << "running" << false << "%Y%m%d/%H%M%S-00"
                                                     << "100000-00.bmp";
    QTest::newRow("--names, a name the pattern does not give")
        << "ended" << false << "%Y%m%d/%H%M%S-00" << "notes-00.bmp";
    QTest::newRow("--names, the default layout's name") << "ended" << false << "%Y%m%d/%H%M%S-00"
                                                        << ours;
}

// An existing hour folder the run enters is cleared of the temporary files that ended runs left
// there, for any frame: by their lock, whatever process numbers are alive (another PID
// namespace's run may carry any); those of a run still running are its own business. A whole
// run removes an ended run's lock file too.
void tst_FrameFiles::leftoversOfRunsNoLongerRunningAreRemoved() {
    QFETCH(QString, owner);
    QFETCH(bool, removed);
    QFETCH(QString, pattern);
    QFETCH(QString, frame);
    const std::string self = "00000000000000aa";
    const std::string ended = "0123456789abcdef";
    const std::string running = "fedcba9876543210";
    pid_t pid = getppid();
    if (owner == "ended pid") {
        pid = fork();
        if (pid == 0) _exit(0);
        QVERIFY(pid > 0);
        QCOMPARE(waitpid(pid, nullptr, 0), pid);
    }
    QString leftover = QStringLiteral(".%1.%2.part").arg(frame).arg(pid);
    if (owner == "unnamed") leftover = QStringLiteral(".%1.part").arg(frame);
    const std::map<QString, std::string> tokens{
        {"ended", ended}, {"running", running}, {"self", self}, {"ended, whole run", ended}};
    if (tokens.count(owner))
        leftover = QStringLiteral(".%1.%2.part").arg(frame, QString::fromStdString(tokens.at(owner)));
    Tree tree(pattern);
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    QVERIFY(WriteAll(tree.HourFolder() + '/' + leftover, QByteArray(100, 'p')));
    if (owner.endsWith("whole run")) {
        QVERIFY(WriteAll(tree.Root() + '/' + QString::fromStdString(LockFileName(ended)), ""));
        RunSettings s;
        s.RunDate = QDate(2024, 3, 15);
        s.StartHour = 0;
        s.EndHour = 1;
        RunOptions options = TestRunOptions(tree.Root());
        RecordingView view;
        options.stopRequested = [&] { return view.steps >= 1; };
        RunFrames(s, view, options);
        QCOMPARE(tree.HourEntries(), QStringList{"240315000000.bmp"});
        QCOMPARE(QDir(tree.Root()).entryList(QDir::Files | QDir::Hidden), QStringList());
        return;
    }
    QStringList asked;
    SharedFiles disk(SystemFileCalls(), 1, self, [&](std::string_view token) {
        asked << QString::fromUtf8(token.data(), qsizetype(token.size()));
        return token != ended;
    });
    FrameFiles files(disk, Publication::InPlace);
    QCOMPARE(FailureOfWrite(files, tree, TestRaster()), QString());
    const QString written = QFileInfo(tree.Frame()).fileName();
    QStringList left = removed ? QStringList{written} : QStringList{leftover, written};
    QCOMPARE(tree.HourEntries(), left);
    // Asked only of a name of the frames' shape.
    const bool ofAnotherRun = (owner == "ended" && removed) || owner == "running";
    QCOMPARE(asked, ofAnotherRun ? QStringList{QString::fromStdString(tokens.at(owner))}
                                 : QStringList());
}

namespace {

// Another run, in a child process, holding its lock in `folder` until it is let go; it then ends
// as a killed run does, its file left behind. The child always ends: killed when this goes, and
// by itself after 30 s should nothing let it go.
class OtherRun {
public:
    explicit OtherRun(const std::string& folder) {
        int toParent[2], toChild[2];
        if (pipe2(toParent, O_CLOEXEC) != 0) return;
        if (pipe2(toChild, O_CLOEXEC) != 0) {
            for (const int fd : toParent) ::close(fd);
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            alarm(30);
            RunLock other(folder);
            (void)!write(toParent[1], other.Token().data(), other.Token().size());
            char go;
            (void)!read(toChild[0], &go, 1);
            _exit(0);
        }
        // Only the child's ends left open there: a child gone early reads as the end of a pipe.
        ::close(toParent[1]);
        ::close(toChild[0]);
        m_from = toParent[0];
        m_to = toChild[1];
    }
    ~OtherRun() {
        for (const int fd : {m_from, m_to})
            if (fd >= 0) ::close(fd);
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    OtherRun(const OtherRun&) = delete;
    OtherRun& operator=(const OtherRun&) = delete;

    // Its token once its lock is held; empty when it does not come within 10 s.
    std::string Token() const {
        char token[16];
        pollfd ready{m_from, POLLIN, 0};
        if (m_pid <= 0 || poll(&ready, 1, 10000) != 1) return {};
        return read(m_from, token, sizeof token) == ssize_t(sizeof token)
                   ? std::string(token, sizeof token)
                   : std::string();
    }
    // Lets it go, and whether it ended.
    bool End() {
        if (m_pid <= 0 || write(m_to, "x", 1) != 1 || waitpid(m_pid, nullptr, 0) != m_pid)
            return false;
        m_pid = -1;
        return true;
    }

private:
    pid_t m_pid = -1;
    int m_from = -1;
    int m_to = -1;
};

}  // namespace

// A run's lock is held while its process lives, however it ends; a later run sees it free once
// that process is gone (killed: its file stays), removes the files of ended runs, and its own
// when it ends.
void tst_FrameFiles::lockTellsARunningRunFromAnEndedOne() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    OtherRun other(folder);
    const std::string theirs = other.Token();
    QVERIFY2(IsRunToken(theirs), "the other run's lock never came");
    const QString theirFile = dir.filePath(QString::fromStdString(LockFileName(theirs)));
    {
        const RunLock mine(folder);
        QVERIFY(mine.Token() != theirs);
        QVERIFY(QFileInfo::exists(dir.filePath(QString::fromStdString(LockFileName(mine.Token())))));
        QVERIFY(mine.IsLive(theirs));
        mine.RemoveEnded();
        QVERIFY(QFileInfo::exists(theirFile));
        QVERIFY(other.End());
        QVERIFY(QFileInfo::exists(theirFile));
        QVERIFY(!mine.IsLive(theirs));
        QVERIFY(!mine.IsLive("0123456789abcdef"));  // no file at all
        mine.RemoveEnded();
        QVERIFY(!QFileInfo::exists(theirFile));
        QVERIFY(mine.IsLive(mine.Token()));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

// Another writer puts its own file at the run's temporary name between the write and the rename:
// it is not published, the old frame stays, and the failure names the file.
void tst_FrameFiles::temporaryFileReplacedIsNotPublished() {
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    const QByteArray old(kFrameBytes, 'o');
    QVERIFY(WriteAll(tree.Frame(), old));
    const QString temp = QStringLiteral(".240315000000.bmp.00000000000000aa.part");
    const QString tempPath = tree.HourFolder() + '/' + temp;
    FileCalls calls = SystemFileCalls();
    calls.close = [&](int fd) {
        const int result = ::close(fd);
        const QString theirs = tree.HourFolder() + "/theirs";
        if (QFileInfo::exists(tempPath) && WriteAll(theirs, "theirs"))
            (void)::rename(qPrintable(theirs), qPrintable(tempPath));
        return result;
    };
    SharedFiles disk(calls, 1, "00000000000000aa", [](std::string_view) { return true; });
    FrameFiles files(disk, Publication::InPlace);
    const QString text = FailureOfWrite(files, tree, TestRaster());
    QCOMPARE(text, CreateError(tree.Frame(), EEXIST) + '|' + tempPath +
                       QStringLiteral(": replaced during the run"));
    QCOMPARE(ReadAll(tree.Frame()), old);
    QCOMPARE(ReadAll(tempPath), QByteArray("theirs"));
}

void tst_FrameFiles::publicationOrder_data() {
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<int>("publication");
    QTest::addColumn<QStringList>("steps");  // of each of two frames, until the flush
    const int inPlace = int(Publication::InPlace);
    QTest::newRow("fresh") << false << inPlace
                           << QStringList{"create", "write", "close", "published"};
    QTest::newRow("fresh, durable (a manifest)")
        << false << int(Publication::InPlaceDurable)
        << QStringList{"create", "write",        "writeback", "fdatasync",
                       "close",  "fsync folder", "published"};
    const QStringList replacing{"hold",   "create temp",  "write",   "writeback", "fdatasync",
                                "close",  "rename",       "fsync folder", "release", "published"};
    QTest::newRow("replacing") << true << inPlace << replacing;
    QTest::newRow("replacing, durable") << true << int(Publication::InPlaceDurable) << replacing;
    const int whole = int(Publication::WholeOnly);
    QTest::newRow("live, fresh") << false << whole
                                 << QStringList{"create temp", "write", "writeback", "fdatasync",
                                                "close", "rename", "fsync folder", "published"};
    QTest::newRow("live, replacing") << true << whole << replacing;
}

// The calls on each frame's file and on its folder, in order, from its create to its report:
// durable before its name leads to it, the name durable before the old file is let go and
// before anything is told of the frame.
void tst_FrameFiles::publicationOrder() {
    QFETCH(bool, replacing);
    QFETCH(int, publication);
    QFETCH(QStringList, steps);
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    const QStringList frames{"240315000000.bmp", "240315000015.bmp"};
    if (replacing)
        for (const QString& f : frames) QVERIFY(WriteAll(tree.HourFolder() + '/' + f, "old"));

    // Each frame's steps; the sync thread makes its own on a thread of its own.
    std::mutex mutex;
    std::map<int, int> frameOf;  // open descriptor: frame
    std::vector<QStringList> seen(2);
    std::vector<bool> reported(2, false);
    const auto ofName = [&](const char* name) {
        return QString::fromUtf8(name).contains(QStringLiteral("000015")) ? 1 : 0;
    };
    const auto step = [&](int frame, const QString& what) {
        if (frame >= 0) seen[std::size_t(frame)] << what;
    };
    const auto onFd = [&](int fd, const QString& what, bool closes) {
        std::lock_guard lock(mutex);
        const auto it = frameOf.find(fd);
        if (it == frameOf.end()) return;
        step(it->second, what);
        if (closes) frameOf.erase(it);
    };
    FileCalls calls = SystemFileCalls();
    calls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        const int fd = ::openat(folder, name, flags, mode);
        std::lock_guard lock(mutex);
        if (fd < 0 || !QString::fromUtf8(name).contains(QStringLiteral(".bmp"))) return fd;
        frameOf[fd] = ofName(name);
        step(ofName(name), flags & O_PATH    ? "hold"
                           : name[0] == '.' ? "create temp"
                                            : "create");
        return fd;
    };
    calls.writev = [&](int fd, const iovec* parts, int count) {
        onFd(fd, "write", false);
        return ::writev(fd, parts, count);
    };
    calls.startWriteback = [&](int fd) {
        onFd(fd, "writeback", false);
        return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    };
    calls.fdatasync = [&](int fd) {
        onFd(fd, "fdatasync", false);
        return ::fdatasync(fd);
    };
    calls.close = [&](int fd) {
        onFd(fd, "close", true);
        return ::close(fd);
    };
    calls.release = [&](int fd) {
        onFd(fd, "release", true);
        return ::close(fd);
    };
    calls.renameat2 = [&](int a, const char* from, int b, const char* to, unsigned flags) {
        std::lock_guard lock(mutex);
        step(ofName(to), "rename");
        return ::renameat2(a, from, b, to, flags);
    };
    calls.fsync = [&](int fd) {
        std::lock_guard lock(mutex);
        // Of the folder: a step of every frame begun and not yet reported.
        for (int f = 0; f < 2; ++f)
            if (!seen[std::size_t(f)].isEmpty() && !reported[std::size_t(f)])
                step(f, "fsync folder");
        return ::fsync(fd);
    };
    const FrameRaster raster = TestRaster();
    {
        // Old files let go here, not on the pool's threads, so that the order shows when.
        SharedFiles disk(calls, 1, "00000000000000aa", [](std::string_view) { return true; });
        disk.pool.reset();
        FrameFiles files(disk, Publication(publication));
        files.OnPublished([&](std::uint64_t frame) {
            std::lock_guard lock(mutex);
            step(int(frame), "published");
            reported[frame] = true;
        });
        files.OpenDateFolder(tree.Names().DateFolder());
        files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster, {0});
        tree.Names().SetStamp({0, 0, 15});
        files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster, {1});
        files.Flush();
    }
    for (const QStringList& frame : seen) QCOMPARE(frame, steps);
    QCOMPARE(tree.HourEntries(), frames);
    for (const QString& f : frames)
        QCOMPARE(ReadAll(tree.HourFolder() + '/' + f),
                 FrameFileBytes(MakeBmpHeader(raster), raster));
}

void tst_FrameFiles::folderMovedBetweenFramesEndsTheRun_data() {
    QTest::addColumn<QString>("folder");  // "date" or "hour"
    QTest::addColumn<QString>("change");  // made to it between the two frames
    QTest::addColumn<bool>("ends");
    QTest::newRow("date folder moved away") << "date"
                                            << "moved" << true;
    QTest::newRow("hour folder moved away") << "hour"
                                            << "moved" << true;
    QTest::newRow("hour folder replaced by another") << "hour"
                                                     << "replaced" << true;
    QTest::newRow("hour folder replaced by a link") << "hour"
                                                    << "link" << true;
    QTest::newRow("date folder removed") << "date"
                                         << "removed" << false;
    QTest::newRow("hour folder removed") << "hour"
                                         << "removed" << false;
}

// A folder of the run moved away or replaced between two frames ends the run there, naming the
// folder, and nothing more goes into it; one that was removed is made again.
void tst_FrameFiles::folderMovedBetweenFramesEndsTheRun() {
    QFETCH(QString, folder);
    QFETCH(QString, change);
    QFETCH(bool, ends);
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    QVERIFY(WriteAll(tree.HourFolder() + "/240315000015.bmp", "old"));  // a replacement, too
    const QString path = folder == "date" ? tree.DateFolder() : tree.HourFolder();
    const QString moved = tree.Root() + "/moved";
    FrameFiles files;
    const FrameRaster raster = TestRaster();
    QCOMPARE(FailureOfWrite(files, tree, raster), QString());
    if (change == "removed") QVERIFY(QDir(path).removeRecursively());
    if (change != "removed") QVERIFY(QDir().rename(path, moved));
    if (change == "replaced") QVERIFY(QDir().mkdir(path));
    if (change == "link") QVERIFY(QFile::link(moved, path));

    tree.Names().SetStamp({0, 0, 15});
    QString text;
    try {
        files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster);
        files.Flush();
    } catch (const Failure& f) {
        text = f.Text() + u'|' + f.Detail();
    }
    if (!ends) {
        QCOMPARE(text, QString());
        QCOMPARE(tree.HourEntries(), QStringList{"240315000015.bmp"});
        return;
    }
    QCOMPARE(text,
             QStringLiteral("ファイル \"%1\" (\"%2\" は実行中に移動されました) を作成できません|"
                            "%2: moved during the run")
                 .arg(tree.Frame(), path));
    const QString movedHour = folder == "date" ? moved + "/24031500" : moved;
    QCOMPARE(QDir(movedHour).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"240315000000.bmp", "240315000015.bmp"}));
    QCOMPARE(ReadAll(movedHour + "/240315000015.bmp"), QByteArray("old"));
    if (change == "replaced") QCOMPARE(tree.HourEntries(), QStringList());
}

// An hour folder that is a link is a failure that says so; nothing is written through it.
void tst_FrameFiles::linkAtTheHourFolderIsNotFollowed() {
    Tree tree;
    QVERIFY(tree.IsValid());
    QVERIFY(QDir().mkpath(tree.DateFolder()));
    const QString elsewhere = tree.Root() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QByteArray theirs("someone else's file");
    QVERIFY(WriteAll(elsewhere + "/240315000000.bmp", theirs));
    QVERIFY(QFile::link(elsewhere, tree.HourFolder()));

    QCOMPARE(FailureOfWrite(SystemFileCalls(), tree, TestRaster()),
             QStringLiteral("ファイル \"%1\" (\"%2\" はシンボリックリンクです) を作成できません|"
                            "%2: a symbolic link, not followed")
                 .arg(tree.Frame(), tree.HourFolder()));
    QCOMPARE(QDir(elsewhere).entryList(QDir::Files | QDir::Hidden),
             QStringList{"240315000000.bmp"});
    QCOMPARE(ReadAll(elsewhere + "/240315000000.bmp"), theirs);
}

// A date folder that is a link (to another disk) is followed, at each frame's check as at its
// opening: frames of two hours go through it, none is taken for moved.
void tst_FrameFiles::linkedDateFolderIsFollowed() {
    Tree tree;
    QVERIFY(tree.IsValid());
    const QString disk = tree.Root() + "/disk/240315";
    QVERIFY(QDir().mkpath(disk));
    QVERIFY(QFile::link(disk, tree.DateFolder()));
    const FrameRaster raster = TestRaster();
    FrameFiles files;
    QCOMPARE(FailureOfWrite(files, tree, raster), QString());
    tree.Names().SetStamp({0, 0, 15});
    QCOMPARE(FailureOfWrite(files, tree, raster), QString());
    tree.Names().SetStamp({1, 0, 0});
    QCOMPARE(FailureOfWrite(files, tree, raster), QString());
    files.Flush();
    QCOMPARE(FilesUnder(tree.Root() + "/disk"),
             (QStringList{"240315/24031500/240315000000.bmp", "240315/24031500/240315000015.bmp",
                          "240315/24031501/240315010000.bmp"}));
    QVERIFY(QFileInfo(tree.DateFolder()).isSymLink());
}

void tst_FrameFiles::everyLevelOfADeepTreeIsKept_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("change");
    for (int level = 0; level < 6; ++level) {
        for (const char* change : {"moved", "replaced", "link", "removed", "link from the start"}) {
            if (level == 0 && QByteArray(change) == "link from the start") continue;
            QTest::addRow("level %d %s", level, change) << level << QString(change);
        }
    }
}

// Each of six folder levels is kept as the date and hour folders are: one moved away or replaced
// between two frames ends the run naming it, with nothing more written into it; one removed is
// made again; one that is a link below the first is not followed.
void tst_FrameFiles::everyLevelOfADeepTreeIsKept() {
    QFETCH(int, level);
    QFETCH(QString, change);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString problem;
    const NamePattern pattern =
        NamePattern::Parse("cam/%Y/%m/%d/%H/%M/%S", ".bmp", NameCharset::Portable, problem);
    OutputNames names(dir.path().toStdString() + '/', QDate(2024, 3, 15), ".bmp", &pattern);
    names.SetStamp({0, 0, 0});
    const QString path = QString::fromStdString(std::string(names.LevelPath(std::size_t(level))));
    const QString frame = QString::fromStdString(names.FramePath());
    const QString elsewhere = dir.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere));
    const FrameRaster raster = TestRaster();
    FrameFiles files;
    const auto write = [&]() -> QString {
        try {
            files.WriteFrameFile(names, MakeBmpHeader(raster), raster);
            files.Flush();
        } catch (const Failure& f) {
            return f.Text() + u'|' + f.Detail();
        }
        return QString();
    };
    if (change == "link from the start") {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()) && QFile::link(elsewhere, path));
        QCOMPARE(write(), QStringLiteral("ファイル \"%1\" (\"%2\" はシンボリックリンクです) を作成で"
                                         "きません|%2: a symbolic link, not followed")
                              .arg(frame, path));
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        return;
    }
    QCOMPARE(write(), QString());
    const QString moved = dir.filePath("moved");
    if (change == "removed") QVERIFY(QDir(path).removeRecursively());
    if (change != "removed") QVERIFY(QDir().rename(path, moved));
    if (change == "replaced") QVERIFY(QDir().mkdir(path));
    if (change == "link") QVERIFY(QFile::link(moved, path));

    names.SetStamp({0, 0, 15});
    const QString second = QString::fromStdString(names.FramePath());
    // The first level may be a link: to the folder it was, it is that folder still.
    if (change == "removed" || (level == 0 && change == "link")) {
        QCOMPARE(write(), QString());
        QVERIFY(QFileInfo(second).isFile());
        return;
    }
    QCOMPARE(write(), QStringLiteral("ファイル \"%1\" (\"%2\" は実行中に移動されました) を作成できませ"
                                     "ん|%2: moved during the run")
                          .arg(second, path));
    QCOMPARE(FilesUnder(moved).size(), 1);
    QVERIFY(!QFileInfo(second).exists());
}

// The hour folder swapped for a link to another folder between two frames (as renameat2's
// RENAME_EXCHANGE does it): the frames go on into the folder that was opened, wherever it now
// stands inside the tree, and nothing lands in the other folder.
void tst_FrameFiles::folderSwappedDuringTheRunRedirectsNothing() {
    Tree tree;
    QVERIFY(tree.IsValid());
    const QString elsewhere = tree.Root() + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QString moved = tree.DateFolder() + "/moved";
    FileCalls calls = SystemFileCalls();
    bool swapped = false;
    calls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        if ((flags & O_CREAT) && QByteArray(name) == "240315000015.bmp") {
            swapped = QDir().rename(tree.HourFolder(), moved) &&
                      QFile::link(elsewhere, tree.HourFolder());
        }
        return ::openat(folder, name, flags, mode);
    };
    FrameFiles files(calls);
    const FrameRaster raster = TestRaster();
    QCOMPARE(FailureOfWrite(files, tree, raster), QString());
    tree.Names().SetStamp({0, 0, 15});
    files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster);
    QVERIFY(swapped);

    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
    QCOMPARE(QDir(moved).entryList(QDir::Files),
             (QStringList{"240315000000.bmp", "240315000015.bmp"}));
}

void tst_FrameFiles::folderErrorIsTheReason_data() {
    QTest::addColumn<QString>("refused");  // the folder whose creation fails
    QTest::addColumn<int>("folderError");
    QTest::addColumn<int>("reason");
    QTest::newRow("date folder refused") << "240315" << int(EACCES) << int(EACCES);
    QTest::newRow("no inode left for the hour folder") << "24031500" << int(ENOSPC) << int(ENOSPC);
    QTest::newRow("nothing refused, nothing made") << "" << 0 << int(ENOENT);
}

// The frame cannot be created because its folder is missing; the failure gives why the folder
// could not be made.
void tst_FrameFiles::folderErrorIsTheReason() {
    QFETCH(QString, refused);
    QFETCH(int, folderError);
    QFETCH(int, reason);
    Tree tree;
    QVERIFY(tree.IsValid());
    FileCalls calls = SystemFileCalls();
    calls.mkdirat = [&](int folder, const char* path, mode_t mode) {
        if (refused.isEmpty()) return 0;  // says it made it, made nothing
        if (QFileInfo(QString::fromLocal8Bit(path)).fileName() == refused) {
            errno = folderError;
            return -1;
        }
        return ::mkdirat(folder, path, mode);
    };
    QCOMPARE(FailureOfWrite(calls, tree, TestRaster()),
             CreateError(tree.Frame(), reason) + u'|' + Detail(tree.Frame(), reason));
}

// A call a signal cut short (EINTR) is made again, never reported.
void tst_FrameFiles::interruptedCallsAreMadeAgain() {
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    QVERIFY(WriteAll(tree.Frame(), QByteArray(kFrameBytes, 'o')));
    FileCalls calls = SystemFileCalls();
    int cut = 0;
    const auto once = [&cut](auto&& call) {
        static thread_local bool flip = false;
        flip = !flip;
        if (flip) {
            ++cut;
            errno = EINTR;
            return -1;
        }
        return call();
    };
    calls.openat = [&](int f, const char* n, int fl, mode_t m) {
        return once([&] { return ::openat(f, n, fl, m); });
    };
    calls.mkdirat = [&](int f, const char* n, mode_t m) {
        return once([&] { return ::mkdirat(f, n, m); });
    };
    calls.unlinkat = [&](int f, const char* n, int fl) {
        return once([&] { return ::unlinkat(f, n, fl); });
    };
    calls.renameat2 = [&](int a, const char* b, int c, const char* d, unsigned flags) {
        return once([&] { return ::renameat2(a, b, c, d, flags); });
    };
    const FrameRaster raster = TestRaster();
    QCOMPARE(FailureOfWrite(calls, tree, raster), QString());
    QVERIFY(cut >= 4);  // date and hour folder, hold, temporary file, rename
    QCOMPARE(ReadAll(tree.Frame()), FrameFileBytes(MakeBmpHeader(raster), raster));
    QCOMPARE(tree.HourEntries(), QStringList{"240315000000.bmp"});
}

void tst_FrameFiles::fullDiskWaitsForTheOldFiles_data() {
    QTest::addColumn<bool>("heldBefore");  // an older frame was replaced before this one
    QTest::addColumn<int>("fullWrites");
    QTest::addColumn<bool>("written");
    QTest::newRow("old file held, room once it is freed") << true << 1 << true;
    // Waiting for the pool frees nothing more: the second write error is reported.
    QTest::newRow("old file held, still full") << true << 1000 << false;
    // Nothing held that could free room: reported at once, as without a pool.
    QTest::newRow("nothing held") << false << 1 << false;
}

// A disk that is full until the old frames' blocks are freed (their last hold's close): the
// write that finds it full waits for the pool and writes the whole frame again.
void tst_FrameFiles::fullDiskWaitsForTheOldFiles() {
    QFETCH(bool, heldBefore);
    QFETCH(int, fullWrites);
    QFETCH(bool, written);
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    QVERIFY(WriteAll(tree.Frame(), QByteArray(300000, 'o')));
    FileCalls calls = SystemFileCalls();
    int full = 0;
    bool filling = false;
    calls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (filling && full < fullWrites) {
            ++full;
            [[maybe_unused]] const ssize_t part = ::write(fd, parts[0].iov_base, parts[0].iov_len);
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, parts, count);
    };
    FrameFiles files(calls);
    const FrameRaster raster = TestRaster();
    const BmpHeader header = MakeBmpHeader(raster);
    files.OpenDateFolder(tree.Names().DateFolder());
    if (heldBefore)
        files.WriteFrameFile(tree.Names(), header, raster);  // the old frame handed to the pool
    tree.Names().SetStamp({0, 0, 15});
    QVERIFY(WriteAll(tree.Frame(), QByteArray(300000, 'p')));
    filling = true;
    QCOMPARE(FailureOfWrite(files, tree, raster).section(u'|', 0, 0),
             written ? QString() : QStringLiteral("ストリームへの書き込みエラー"));
    QCOMPARE(ReadAll(tree.Frame()),
             written ? FrameFileBytes(header, raster) : QByteArray(300000, 'p'));
}

void tst_FrameFiles::noDescriptorLeftWaitsForTheOldFiles_data() {
    QTest::addColumn<bool>("heldBefore");
    QTest::addColumn<bool>("written");
    QTest::newRow("old file held") << true << true;
    QTest::newRow("nothing held") << false << false;
}

// The frame's create finds no descriptor left (the rest of the program holds them): it waits for
// the pool to close the old files' holds and tries again. With nothing held, the create error is
// reported at once.
void tst_FrameFiles::noDescriptorLeftWaitsForTheOldFiles() {
    QFETCH(bool, heldBefore);
    QFETCH(bool, written);
    Tree tree;
    QVERIFY(tree.IsValid() && tree.MakeHourFolder());
    QVERIFY(WriteAll(tree.Frame(), QByteArray()));
    FileCalls calls = SystemFileCalls();
    bool refuse = false;
    calls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        if ((flags & O_CREAT) && refuse) {
            refuse = false;
            errno = EMFILE;
            return -1;
        }
        return ::openat(folder, name, flags, mode);
    };
    FrameFiles files(calls);
    const FrameRaster raster = TestRaster();
    files.OpenDateFolder(tree.Names().DateFolder());
    if (heldBefore) files.WriteFrameFile(tree.Names(), MakeBmpHeader(raster), raster);
    tree.Names().SetStamp({0, 0, 15});
    refuse = true;
    const QString text = FailureOfWrite(files, tree, raster);
    QCOMPARE(text.section(u'|', 0, 0), written ? QString() : CreateError(tree.Frame(), EMFILE));
    if (written) QCOMPARE(QFileInfo(tree.Frame()).size(), kFrameBytes);
}

QTEST_MAIN(tst_FrameFiles)
#include "tst_frame_files.moc"
