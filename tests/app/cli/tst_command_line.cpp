#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

#include "box_answerer.h"
#include "command_line.h"
#include "folders.h"
#include "font_faces.h"
#include "look.h"
#include "main_window.h"
#include "message_language.h"
#include "test_support.h"

namespace {

constexpr std::int32_t kTenGiB = 10 * 1024 * 1024;
constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

// " (commit <the checkout's HEAD, 12 digits>[-dirty])" in dayframes' own git checkout (its
// history holds the first commit), as git tells it now.
QString VersionCommit() {
    QProcess ours;
    ours.start("git", {"-C", DAYFRAMES_SOURCE, "merge-base", "--is-ancestor",
                       "42ee4d66f1cae618b5ce561720db35f3b3f041ec", "HEAD"});
    if (!ours.waitForFinished() || ours.exitCode() != 0) return {};
    QProcess git;
    git.start("git", {"-C", DAYFRAMES_SOURCE, "describe", "--always", "--dirty", "--abbrev=12",
                      "--match=-"});
    if (!git.waitForFinished() || git.exitCode() != 0) return {};
    return " (commit " + QString::fromLatin1(git.readAllStandardOutput()).trimmed() + ")";
}

// A stream the run writes to, read back as text.
class Capture {
public:
    Capture() : m_file(std::tmpfile()) {}
    ~Capture() { std::fclose(m_file); }
    FILE* File() const { return m_file; }
    QString Text() const {
        std::fflush(m_file);
        QByteArray bytes;
        std::rewind(m_file);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;)
            bytes.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(bytes);
    }

private:
    FILE* m_file;
};

std::vector<std::string> Args(const QString& line) {
    std::vector<std::string> args{"dayframes"};
    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
        args.push_back(word.toLocal8Bit().toStdString());
    return args;
}

constexpr std::int64_t kNs = 1'000'000'000;

const QString kSummary240 = QStringLiteral(
    "320X240の24bit画像:1枚あたり226KB\n240枚の合計サイズ:52MB\n\nハードディスクの残:10GB");

}  // namespace

class tst_CommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void badInputWritesNothing_data();
    void badInputWritesNothing();
    void fileTimesTheDiskCannotKeepAreRefused_data();
    void fileTimesTheDiskCannotKeepAreRefused();
    void runMatchesTheWindowsRun();
    void estimateOnlyPrintsTheSummary_data();
    void estimateOnlyPrintsTheSummary();
    void outputPathKeepsItsBytes();
    void captionFaceCanBeNamed();
    void everyDiskOfTheRunIsChecked_data();
    void everyDiskOfTheRunIsChecked();
    void answersAtTheTerminal_data();
    void answersAtTheTerminal();
    void progressLineFitsTheTerminal_data();
    void progressLineFitsTheTerminal();
    void wholeRunOnATerminal();
    void stopSignalLeavesOnlyWholeFrames_data();
    void stopSignalLeavesOnlyWholeFrames();
    void liveRecordsFromNowToTheEnd();
    void liveStartsAfterTheQuestion();
    void liveCountShownIsTheCountRun();
    void nothingLeftAfterTheQuestion();
    void utcNamesTimesAndCamera();
    void manifestOfARun_data();
    void manifestOfARun();
    void encodedFramesFromTheCommandLine_data();
    void encodedFramesFromTheCommandLine();
    void threadsFromTheMachineUnlessTold_data();
    void threadsFromTheMachineUnlessTold();
    void diskFilledDuringTheRun_data();
    void diskFilledDuringTheRun();
    void lostOutputIsAFailure_data();
    void lostOutputIsAFailure();
    void failureNamesTheFrameAndWhy();
    void theProgram_data();
    void theProgram();
    void installedSystemWideWritesToTheUsersFolder();
    void estimateWritesThePlannedManifest_data();
    void estimateWritesThePlannedManifest();
    void chromaReachesTheFrames_data();
    void chromaReachesTheFrames();
    void messagesFollowTheLocale_data();
    void messagesFollowTheLocale();
    void theWindowKeepsItsTextsAfterAnEnglishRun();
    void theSystemsReasonIsInTheSentencesLanguage();
    void theMessageLocaleIsTheFirstSet_data();
    void theMessageLocaleIsTheFirstSet();

private:
    int Run(const std::vector<std::string>& arguments);
    QString Root() const { return m_dir->filePath("program"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Capture> m_in, m_out, m_err;
    CommandLineContext m_context;
    std::atomic<std::int32_t> m_freeKB = kTenGiB;
    QString m_measured;
    QString m_measuredDateFolder;
    std::int64_t m_steadyMs = 0;
};

void tst_CommandLine::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("dayframes"));
    RegisterFaceSubstitutions();
    SetUpLook(*qApp);
}

void tst_CommandLine::init() {
    m_context = CommandLineContext();  // no call or clock a test put in stays for the next
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir("program"));
    m_in = std::make_unique<Capture>();
    m_out = std::make_unique<Capture>();
    m_err = std::make_unique<Capture>();
    m_freeKB = kTenGiB;
    m_context.streams = {m_in->File(),
                         m_out->File(),
                         m_err->File(),
                         false,
                         false,
                         [] { return 80; },
                         [this] { return m_steadyMs; },
                         TerminalLocale(),
                         [] { return QTime(6, 0, 47); }};
    m_steadyMs = 0;
    const std::string root = Root().toStdString() + '/';
    m_context.programFolder = [root] { return root; };
    m_context.freeSpace = SystemFreeSpaceSource();
    m_context.freeSpace.freeBytes = [this](const std::string& measured) {
        m_measured = QString::fromStdString(measured);
        return std::uint64_t(m_freeKB) * 1024;
    };
    m_context.freeSpace.blockBytes = [](const std::string&) { return std::uint64_t(4096); };
    m_context.freeSpace.isFolder = [this](const std::string& path) {
        if (m_measuredDateFolder.isEmpty()) m_measuredDateFolder = QString::fromStdString(path);
        return IsFolder(path);
    };
    m_measuredDateFolder.clear();
    m_context.locale = QLocale(QLocale::Japanese, QLocale::Japan);
    m_context.tongue = MessageTongue::Japanese;
    m_context.today = [] { return QDate(2024, 3, 15); };
    // 10:00:00 on that day, standing still unless a test moves it.
    const std::int64_t tenOClock =
        QDateTime(QDate(2024, 3, 15), QTime(10, 0)).toMSecsSinceEpoch() * 1'000'000;
    m_context.clock = {[tenOClock] { return tenOClock; }, [](std::int64_t) {}};
}

int tst_CommandLine::Run(const std::vector<std::string>& arguments) {
    return RunCommandLine(arguments, m_context);
}

void tst_CommandLine::badInputWritesNothing_data() {
    QTest::addColumn<QString>("arguments");  // "@" stands for the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // all of standard error
    QTest::addColumn<int>("freeKB");       // of the disk
    const QString tryHelp = "Try 'dayframes --help' for more information.\n";
    const QString summary240 =
        "320x240, 24-bit frames, 226 KB each\n240 frames in all: 52 MB\n\nFree on the disk: 10 GB";
    const QString noRoom = "dayframes: less than 500 MB would stay free on the disk\n";
    const auto usage = [&](const char* tag, const char* arguments, const char* message) {
        QTest::newRow(tag) << arguments << int(kExitUsage)
                           << "dayframes: " + QString::fromUtf8(message) + '\n' + tryHelp
                           << kTenGiB;
    };
    usage("start hour too late", "--start 24", "invalid hour '24' for '--start' (0 to 23)");
    usage("start hour not a number", "--start x", "invalid hour 'x' for '--start' (0 to 23)");
    usage("end hour 0", "--end=0", "invalid hour '0' for '--end' (1 to 24)");
    usage("end hour 25", "--end 25", "invalid hour '25' for '--end' (1 to 24)");
    usage("interval 0", "--interval 0", "invalid interval '0' for '--interval' (1 to 15)");
    usage("interval 16", "--interval 16", "invalid interval '16' for '--interval' (1 to 15)");
    usage("days 0", "--days 0", "invalid number of days '0' for '--days' (1 to 366)");
    usage("days past the last date a tree can name", "--date 9999-12-30 --days 3",
          "invalid number of days '3' for '--days' (1 to 2 from 9999-12-30)");
    usage("caption face", "--caption-face=gothic",
          "invalid face 'gothic' for '--caption-face' (japanese or western)");
    usage("size", "--size 800x600", "invalid size '800x600' for '--size' (320x240 or 640x480)");
    usage("depth", "--depth 16", "invalid depth '16' for '--depth' (24 or 32)");
    usage("no such day", "--date 2023-02-29",
          "invalid date '2023-02-29' for '--date' (YYYY-MM-DD)");
    usage("slashes", "--date 2024/03/15", "invalid date '2024/03/15' for '--date' (YYYY-MM-DD)");
    usage("dots", "--date 2024.03.15", "invalid date '2024.03.15' for '--date' (YYYY-MM-DD)");
    usage("with a time", "--date 2024-03-15T10:00",
          "invalid date '2024-03-15T10:00' for '--date' (YYYY-MM-DD)");
    usage("before the picker's range", "--date 0099-12-31",
          "invalid date '0099-12-31' for '--date' (0100-01-01 to 9999-12-31)");
    usage("unknown option", "--frobnicate", "unrecognized option '--frobnicate'");
    usage("unknown option with a value", "--frob=1", "unrecognized option '--frob'");
    usage("ambiguous", "--d 1",
          "option '--d' is ambiguous; possibilities: '--date' '--days' '--depth' '--drop'");
    usage("unknown short option", "-x", "invalid option -- 'x'");
    usage("value missing", "--date", "option '--date' requires an argument");
    usage("value to a flag", "--yes=no", "option '--yes' doesn't allow an argument");
    usage("stray argument", "--yes now", "extra operand 'now'");
    usage("live is today", "--live --date 2024-03-14",
          "'--live' records today (2024-03-15), not 2024-03-14");
    usage("output empty", "--output=", "invalid folder '' for '--output'");
    const char* spanShape = "(HH:MM-HH:MM of a day, 00:00 to 24:00)";
    const char* spanOrder =
        "(the end after the start; a night is two spans, 22:00-24:00 and 00:00-06:00)";
    const auto span = [&](const char* tag, const char* value, const char* why) {
        QTest::newRow(tag) << QStringLiteral("--off 08:00-09:00 --off %1 -y").arg(value)
                           << int(kExitUsage)
                           << QStringLiteral("dayframes: invalid span '%1' for '--off' %2\n")
                                      .arg(value, why) +
                                  tryHelp
                           << kTenGiB;
    };
    span("span hour 25", "25:00-26:00", spanShape);
    span("span minute 60", "09:60-10:00", spanShape);
    span("span without its end", "10:00", spanShape);
    span("span of one digit", "9:00-10:00", spanShape);
    span("span from midnight's end", "24:00-24:00", spanShape);
    span("span past 24:00", "23:00-24:01", spanShape);
    span("span over midnight", "22:00-06:00", spanOrder);
    span("span of nothing", "10:00-10:00", spanOrder);
    usage("drop over 100", "--drop 101", "invalid percentage '101' for '--drop' (0 to 100)");
    usage("drop a fraction", "--drop=0.5", "invalid percentage '0.5' for '--drop' (0 to 100)");
    usage("drop below 0", "--drop=-1", "invalid percentage '-1' for '--drop' (0 to 100)");
    usage("seed past 32 bits", "--drop 5 --seed 4294967296",
          "invalid seed '4294967296' for '--seed' (0 to 4294967295)");
    usage("seed not a number", "--seed=x", "invalid seed 'x' for '--seed' (0 to 4294967295)");
    usage("file times", "--mtime now", "invalid time 'now' for '--mtime' (write or stamp)");
    usage("manifest empty", "--manifest=", "invalid file '' for '--manifest'");
    usage("upload's mode without an upload", "--upload-mode=straight",
          "'--upload-mode' is for uploads (--upload=URL)");
    usage("upload mode", "--upload=ftp://h/ --upload-mode=copy",
          "invalid mode 'copy' for '--upload-mode' (rename or straight)");
    usage("upload scheme", "--upload=http://h/", "--upload: 'http' is not ftp, ftps or sftp");
    usage("upload and output", "--upload=sftp://h/srv/ --output=@",
          "'--output' and '--upload' name two places for the frames: give one");
    usage("upload and stamp times", "--upload=ftp://h/ --mtime=stamp",
          "'--mtime=stamp' cannot set a server's file times");
    usage("format", "--format gif", "invalid format 'gif' for '--format' (bmp, jpeg, jpg or png)");
    usage("quality 0", "--format jpeg --quality 0",
          "invalid quality '0' for '--quality' (1 to 100)");
    usage("quality 101", "--quality=101", "invalid quality '101' for '--quality' (1 to 100)");
    // What only JPEG takes, asked of other frames.
    usage("quality of BMP", "--quality 50",
          "'--quality' is for JPEG frames, not bmp (--format jpeg)");
    usage("chroma of PNG", "--chroma=444 --format png",
          "'--chroma' is for JPEG frames, not png (--format jpeg)");
    usage("chroma 422", "--format jpg --chroma 422",
          "invalid sampling '422' for '--chroma' (420 or 444)");
    usage("jobs 0", "--jobs 0", "invalid number of jobs '0' for '--jobs' (1 to 64)");
    // A names pattern is refused before the question, whatever else is asked for.
    const auto names = [&](const char* tag, const QString& arguments, const QString& pattern,
                           const QString& why) {
        QTest::newRow(tag) << arguments << int(kExitUsage)
                           << "dayframes: invalid pattern '" + pattern + "' for '--names' (" +
                                  why + ")\n" + tryHelp
                           << kTenGiB;
    };
    const QString outside =
        " outside the portable file-name set (A-Z a-z 0-9 . _ -); --names-charset=any allows it";
    const QString known = " is not known (%Y %y %m %d %j %H %M %S %s %z %Z %% %N %5N)";
    names("names empty", "--names= -y", "", "an empty pattern");
    names("names absolute", "--names /tmp/%H%M%S -y", "/tmp/%H%M%S",
          "an absolute path: it is taken under --output");
    names("names up a level", "--names %Y/../%H%M%S --estimate", "%Y/../%H%M%S",
          "'..' as a folder level");
    names("names, an empty level", "--names %Y//%H%M%S -y", "%Y//%H%M%S", "an empty folder level");
    names("names, an unknown conversion", "--names %Y/%Q%S --live -y", "%Y/%Q%S",
          "the conversion '%Q'" + known);
    names("names, a percent at the end", "--names %H%M%S% -y", "%H%M%S%",
          "a '%' with no conversion after it");
    names("names, nine levels", "--names a/b/c/d/e/f/g/h/i/%H%M%S -y", "a/b/c/d/e/f/g/h/i/%H%M%S",
          "more than 8 folder levels");
    const QString longLevel = QString(252, u'a') + "%Y";
    names("names, a level over 255 bytes", "--names " + longLevel + "/%H%M%S -y",
          longLevel + "/%H%M%S", "the folder level '" + longLevel + "' may be over 255 bytes");
    QString deepOutput = "@", deepNames;
    for (int i = 0; i < 9; ++i) deepOutput += '/' + QString(250, u'o');
    for (int i = 0; i < 8; ++i) deepNames += QString(250, u'n') + '/';
    deepNames += "%H%M%S";
    names("names, a path over the limit", "--output " + deepOutput + " --names " + deepNames +
          " -y", deepNames, "a path under --output that may be over 4095 bytes");
    names("names, a colon", "--names %H:%M:%S -y", "%H:%M:%S", "':' is" + outside);
    names("names, the offset's plus", "--names %H%M%S%z -y", "%H%M%S%z",
          "'%z' gives '+0000'," + outside);
    names("names repeat within the minute", "--names %Y%m%d/%H%M --interval 15 -y", "%Y%m%d/%H%M",
          "the stamps 2024-03-15 00:00:00 and 2024-03-15 00:00:15 share the name "
          "'20240315/0000.bmp'");
    names("names repeat over the days", "--names %H%M%S --days 2 --format png -y", "%H%M%S",
          "the stamps 2024-03-15 00:00:00 and 2024-03-16 00:00:00 share the name '000000.png'");
    names("names repeat, live", "--names %M%S --live --end 12 -y", "%M%S",
          "the stamps 2024-03-15 00:00:00 and 2024-03-15 01:00:00 share the name '0000.bmp'");
    usage("names charset", "--names-charset=utf8",
          "invalid set 'utf8' for '--names-charset' (portable or any)");
    const auto output = [&](const char* tag, const char* arguments, const QString& message) {
        QTest::newRow(tag) << arguments << int(kExitUsage) << "dayframes: " + message + '\n'
                           << kTenGiB;
    };
    output("output is a file", "--output @/file",
           "cannot use '@/file' for '--output': " + SystemErrorText(ENOTDIR));
    output("output under a file", "--output @/file/frames",
           "cannot use '@/file/frames' for '--output': " + SystemErrorText(ENOTDIR));
    output("output a dangling link", "--output @/dangling",
           "cannot use '@/dangling' for '--output': a dangling symbolic link");
    output("output a link that loops", "--output @/loop",
           "cannot use '@/loop' for '--output': " + SystemErrorText(ELOOP));
    output("output where nothing can be made", "--output /proc/nope",
           "cannot use '/proc/nope' for '--output': " + SystemErrorText(ENOENT));
    output("output name too long", "--output @/" + QByteArray(300, 'n'),
           "cannot use '@/" + QString(300, u'n') +
               "' for '--output': " + SystemErrorText(ENAMETOOLONG));
    output("manifest a folder", "--manifest @ -y",
           "cannot use '@' for '--manifest': " + SystemErrorText(EISDIR));
    output("manifest in a folder that is not there", "--manifest @/none/m.csv -y",
           "cannot use '@/none/m.csv' for '--manifest': " + SystemErrorText(ENOENT));
    // The manifest made for it is taken back with the refusal.
    QTest::newRow("manifest, nobody to answer")
        << "--manifest @/m.csv" << int(kExitRefused)
        << "Write these frames?\n" + summary240 +
               "\ndayframes: standard input is not a terminal: give --yes to run without "
               "asking\n"
        << kTenGiB;
    QTest::newRow("every frame off") << "--off 00:00-01:00 -y" << int(kExitRefused)
                                     << "dayframes: nothing to write: every frame of the run is "
                                        "off or dropped\n"
                                     << kTenGiB;
    QTest::newRow("end not after start") << "--start 5 --end 5 --yes" << int(kExitRefused)
                                         << "dayframes: the end hour is not after the start hour\n"
                                         << kTenGiB;
    // The clock is at 10:00:00 on the day: no stamp left before 10:00.
    QTest::newRow("nothing left to record today")
        << "--live --end 10 -y" << int(kExitRefused)
        << "dayframes: nothing left to record today before 10:00\n"
        << kTenGiB;
    QTest::newRow("not enough room")
        << "--yes --end 2 --size 640x480 --depth 32" << int(kExitRefused)
        << noRoom + "640x480, 32-bit frames, 1201 KB each\n480 frames in all: 562 MB\n\n"
                    "Free on the disk: 976 MB\n"
        << 1000000;
    // 240 frames fit by the figure of 226 KiB each, not by the 57 blocks of 4 KiB each takes.
    QTest::newRow("not enough room in the disk's blocks")
        << "--yes" << int(kExitRefused)
        << noRoom + summary240.section(u'\n', 0, 1) + "\n\nFree on the disk: 553 MB\n"
        << 512000 + 240 * 226 + 100;
    QTest::newRow("not enough room for a week")
        << "--yes --days 7 --output @/frames" << int(kExitRefused)
        << noRoom + "320x240, 24-bit frames, 226 KB each\n1680 frames in all: 370 MB\n\n"
                    "Free on the disk: 800 MB\n"
        << 800 * 1024;  // a day fits, not seven
    QTest::newRow("nobody to answer")
        << "" << int(kExitRefused)
        << "Write these frames?\n" + summary240 +
               "\ndayframes: standard input is not a terminal: give --yes to run without "
               "asking\n"
        << kTenGiB;
}

// A clear message on standard error naming what was wrong; not a folder or file is made, and
// nothing is printed on standard output.
void tst_CommandLine::badInputWritesNothing() {
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(int, freeKB);
    QVERIFY(WriteAll(m_dir->filePath("file"), QByteArray()));
    QCOMPARE(symlink("nowhere", qPrintable(m_dir->filePath("dangling"))), 0);
    QCOMPARE(symlink("loop", qPrintable(m_dir->filePath("loop"))), 0);
    m_freeKB = freeKB;
    m_context.tongue = MessageTongue::English;

    QCOMPARE(Run(Args(QString(arguments).replace(u'@', m_dir->path()))), status);
    QCOMPARE(m_err->Text(), QString(message).replace(u'@', m_dir->path()));
    QCOMPARE(m_out->Text(), QString());
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
             (QStringList{"dangling", "file", "loop", "program"}));
    QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void tst_CommandLine::fileTimesTheDiskCannotKeepAreRefused_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("clamps");  // the disk keeps 1901-12-13 to 2446-05-10, as ext4 does
    QTest::addColumn<QString>("refused");  // the frame named; empty: the run goes ahead
    QTest::newRow("the last date, on ext4") << "9999-12-31" << 1 << true << "9999-12-31 00:00:00";
    QTest::newRow("the first date, on ext4") << "0100-01-01" << 1 << true << "0100-01-01 00:00:00";
    QTest::newRow("past 2446 at its last frame")
        << "2446-05-10" << 24 << true << "2446-05-10 23:59:45";
    QTest::newRow("the last date, on a disk that keeps it") << "9999-12-31" << 1 << false << "";
    QTest::newRow("a date every disk keeps, not asked") << "2024-03-15" << 1 << true << "";
}

// --mtime=stamp with times the output's disk would clamp quietly: refused before the question
// (exit 2), naming the disk and the frame, nothing written; a disk asked only past 32-bit
// seconds.
void tst_CommandLine::fileTimesTheDiskCannotKeepAreRefused() {
    QFETCH(QString, date);
    QFETCH(int, end);
    QFETCH(bool, clamps);
    QFETCH(QString, refused);
    m_context.tongue = MessageTongue::English;
    QMap<int, std::int64_t> kept;  // the time each file keeps, by its descriptor
    int asked = 0;                 // files made to ask the disk
    const FileCalls system = SystemFileCalls();
    m_context.fileCalls.openat = [&, system](int dir, const char* name, int flags, mode_t mode) {
        asked += QByteArray(name).endsWith(".time");
        return system.openat(dir, name, flags, mode);
    };
    m_context.fileCalls.futimens = [&](int fd, const FileTime times[2]) {
        kept[fd] = clamps ? std::clamp<std::int64_t>(times[1].tv_sec, -2147483648LL,
                                                     17179869183LL - 2147483648LL)
                          : times[1].tv_sec;
        return 0;
    };
    m_context.fileCalls.fstat = [&, system](int fd, struct stat* info) {
        const int result = system.fstat(fd, info);
        if (result == 0 && kept.contains(fd)) info->st_mtim.tv_sec = std::time_t(kept[fd]);
        return result;
    };
    const int status = Run(Args(QStringLiteral("--utc --date %1 --end %2 --mtime=stamp -y")
                                    .arg(date)
                                    .arg(end)));
    if (refused.isEmpty()) {
        QCOMPARE(status, int(kExitDone));
        QCOMPARE(asked > 0, date != "2024-03-15");
        return;
    }
    QCOMPARE(status, int(kExitUsage));
    QCOMPARE(m_err->Text(),
             QStringLiteral("dayframes: invalid time 'stamp' for '--mtime' (the file system of '%1' "
                            "cannot keep the file time of the frame of %2)\nTry 'dayframes --help' "
                            "for more information.\n")
                 .arg(Root(), refused));
    QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// The same settings from the command line and from the window give the same tree, byte for byte.
void tst_CommandLine::runMatchesTheWindowsRun() {
    const QString cli = m_dir->filePath("cli/frames");  // made by the run
    QCOMPARE(Run(Args("--date 2024-03-16 --start 8 --end 10 --interval 15 --size 320x240 "
                      "--depth 24 -y --output " +
                      cli)),
             int(kExitDone));
    QCOMPARE(m_measured, cli + '/');  // the disk of the folder it made
    QCOMPARE(m_measuredDateFolder, cli + "/240316");
    // Answered already: the summary of what is written, no question.
    QCOMPARE(m_err->Text(), QStringLiteral("320X240の24bit画像:1枚あたり226KB\n480枚の合計サイズ:"
                                           "105MB\n\nハードディスクの残:10GB\n"));
    // As the terminal's locale writes a time (here C.UTF-8's %X), not the window's long format.
    QCOMPARE(m_out->Text(), QStringLiteral("06:00:47 - 06:00:47\n"));

    const QString windowRoot = m_dir->filePath("window");
    QVERIFY(QDir().mkpath(windowRoot));
    const std::string root = windowRoot.toStdString() + '/';
    MainWindow window({[root] { return root; },
                   [](const std::string&, const std::string&) { return kTenGiB; }, m_context.locale,
                   CaptionFont(96, m_context.locale)});
    window.show();
    window.findChild<QLabel*>("Label0")->setText("08");
    window.findChild<QLabel*>("Label1")->setText("10");
    window.findChild<QDateEdit*>("DTP0")->setDate(QDate(2024, 3, 16));
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(window.findChild<QPushButton*>("Btn1"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 2);

    const QStringList files = FilesUnder(cli);
    QCOMPARE(files.size(), 480);
    QCOMPARE(files.first(), QStringLiteral("240316/24031608/240316080000.bmp"));
    QCOMPARE(FilesUnder(windowRoot), files);
    for (const QString& f : files) {
        if (ReadAll(cli + '/' + f) != ReadAll(windowRoot + '/' + f))
            QFAIL(qPrintable("differs: " + f));
    }
}

// Several days and the hour before midnight: one summary for all of it.
void tst_CommandLine::estimateOnlyPrintsTheSummary_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("status");
    QTest::newRow("defaults") << "--estimate" << kSummary240 << int(kExitDone);
    QTest::newRow("a week to midnight") << "--estimate --days 7 --start 23 --end 24 --interval 1"
                                        << "320X240の24bit画像:1枚あたり226KB\n25200枚の合計サイズ:"
                                           "5.431GB\n\nハードディスクの残:10GB"
                                        << int(kExitDone);
    QTest::newRow("half an hour off") << "--estimate --off 00:15-00:45" << QStringLiteral(
        "320X240の24bit画像:1枚あたり226KB\n120枚の合計サイズ:26MB\n\nハードディスクの残:10GB")
                                      << int(kExitDone);
    // Each --off given counts, in any order: 60 and 20 frames of the hour's 240 off.
    QTest::newRow("two spans off") << "--estimate --off 00:40-00:45 --off 00:15-00:30"
                                   << QStringLiteral("320X240の24bit画像:1枚あたり226KB\n160枚の合計"
                                                     "サイズ:35MB\n\nハードディスクの残:10GB")
                                   << int(kExitDone);
    // A server's room is not known: the summary says so, nothing is asked of the local disk or
    // of the server.
    QTest::newRow("an upload") << "--estimate --upload=ftp://127.0.0.1:1/up/"
                               << "320X240の24bit画像:1枚あたり226KB\n240枚の合計サイズ:52MB\n\n"
                                  "アップロード先 ftp://127.0.0.1:1/up/:サーバーの空き容量は分かりません"
                               << int(kExitDone);
    // Past what 32 bits of KiB hold, and past the disk: refused.
    QTest::newRow("a year of whole days at 640x480x32")
        << "--estimate --days 366 --end 24 --interval 1 --size 640x480 --depth 32 --start 0"
        << "640X480の32bit画像:1枚あたり1201KB\n31622400枚の合計サイズ:"
           "36219GB\n\nハードディスクの残:10GB"
        << int(kExitRefused);
}

void tst_CommandLine::estimateOnlyPrintsTheSummary() {
    QFETCH(QString, arguments);
    QFETCH(QString, summary);
    QFETCH(int, status);
    m_measured.clear();
    QCOMPARE(Run(Args(arguments)), status);
    QCOMPARE(m_out->Text(), summary + '\n');
    QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    const bool upload = arguments.contains(QLatin1String("--upload"));
    QCOMPARE(m_measured, upload ? QString() : Root() + '/');
    QCOMPARE(m_measuredDateFolder, upload ? QString() : Root() + "/240315");
}

void tst_CommandLine::everyDiskOfTheRunIsChecked_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("freeText");  // the summary's free space: the tightest disk's
    QTest::newRow("the date on the small disk")
        << "--date 2024-03-15" << int(kExitRefused) << "540MB";
    QTest::newRow("two dates, the second on the small disk")
        << "--date 2024-03-14 --days 2" << int(kExitRefused) << "540MB";
    QTest::newRow("a date on the root's disk") << "--date 2024-03-14" << int(kExitDone) << "10GB";
}

// 240315 is a link to a small disk of its own: a run of several dates is held to the margin on
// it for the frames that go there, as a run of that date alone is.
void tst_CommandLine::everyDiskOfTheRunIsChecked() {
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, freeText);
    const QString small = m_dir->filePath("small");
    QVERIFY(QDir().mkpath(small));
    QVERIFY(QFile::link(small, Root() + "/240315"));
    const auto onSmall = [small](const std::string& path) {
        return QFileInfo(QString::fromStdString(path)).canonicalFilePath().startsWith(small);
    };
    m_context.freeSpace.freeBytes = [&](const std::string& folder) {
        return onSmall(folder) ? std::uint64_t(540) << 20 : std::uint64_t(kTenGiB) << 10;
    };
    m_context.freeSpace.fileSystemOf = [&](const std::string& path) {
        return onSmall(path) ? std::uint64_t(2) : std::uint64_t(1);
    };
    QCOMPARE(Run(Args(arguments + " --estimate")), status);
    const QString text = m_out->Text() + m_err->Text();
    QVERIFY2(text.contains("ハードディスクの残:" + freeText + '\n'), qPrintable(text));
}

// --caption-face=western under a Japanese locale writes what a run under the C locale writes, so
// any machine can write another's bytes.
void tst_CommandLine::captionFaceCanBeNamed() {
    const auto tree = [&](const QString& folder, const QString& more) {
        const QString out = m_dir->filePath(folder);
        if (Run(Args("--start 10 --end 11 --interval 15 -y --output " + out + more)) != kExitDone)
            return QMap<QString, QByteArray>();
        QMap<QString, QByteArray> files;
        for (const QString& f : FilesUnder(out)) files[f] = ReadAll(out + '/' + f);
        return files;
    };
    const QMap<QString, QByteArray> japanese = tree("japanese", "");
    const QMap<QString, QByteArray> western = tree("western", " --caption-face=western");
    m_context.locale = QLocale::c();
    const QMap<QString, QByteArray> c = tree("c", "");
    const QMap<QString, QByteArray> named = tree("named", " --caption-face japanese");
    QCOMPARE(c.size(), 240);
    QVERIFY(japanese != c);  // the faces differ here, else nothing below could fail
    QVERIFY(western == c);
    QVERIFY(named == japanese);
}

// The bytes of --output reach the file system as they were given, whatever the locale.
void tst_CommandLine::outputPathKeepsItsBytes() {
    const std::string folder = m_dir->path().toStdString() + "/bad\xff\xe9";
    std::vector<std::string> args = Args("--yes --output");
    args.push_back(folder);
    QCOMPARE(Run(args), int(kExitDone));
    struct stat info;
    QCOMPARE(stat((folder + "/240315/24031500/240315000000.bmp").c_str(), &info), 0);
    QCOMPARE(qint64(info.st_size), kFrameBytes);
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir->path().toStdString()))
        entries += entry.path().filename() != "program";
    QCOMPARE(entries, 1);
}

void tst_CommandLine::answersAtTheTerminal_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");  // after the prompt
    const QString no = "dayframes: 何も書き込みませんでした\n";
    QTest::newRow("Enter: yes, the default") << QByteArray("\n") << int(kExitDone) << "";
    QTest::newRow("y") << QByteArray("y\n") << int(kExitDone) << "";
    QTest::newRow("はい") << QByteArray("はい\n") << int(kExitDone) << "";
    QTest::newRow("n") << QByteArray("n\n") << int(kExitRefused) << no;
    QTest::newRow("いいえ, blanks around") << QByteArray(" いいえ \n") << int(kExitRefused) << no;
    QTest::newRow("neither: taken as no, and said")
        << QByteArray("うん\n") << int(kExitRefused)
        << "dayframes: 「はい」か「いいえ」ではないので、何も書き込みませんでした\n";
    QTest::newRow("end of input") << QByteArray() << int(kExitRefused) << "\n";
    // Ctrl+C while the question waits: its status, nothing written.
    QTest::newRow("a stop signal") << QByteArray("^C") << int(kExitSignalBase + SIGINT) << "\n";
}

// In Japanese, by ja_JP's own expressions (glibc's YESEXPR and NOEXPR).
void tst_CommandLine::answersAtTheTerminal() {
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    QFETCH(QString, said);
    m_context.streams.locale =
        TerminalLocale("UTF-8", "^([+1yYｙＹ]|はい)", "^([-0nNｎＮ]|いいえ)", nullptr);
    std::fwrite(typed.constData(), 1, std::size_t(typed.size()), m_in->File());
    std::rewind(m_in->File());
    // A terminal whose read is cut short by Ctrl+C, as the signal interrupts it.
    cookie_io_functions_t interrupted{};
    interrupted.read = [](void*, char*, size_t) -> ssize_t {
        raise(SIGINT);
        errno = EINTR;
        return -1;
    };
    FILE* const cut = fopencookie(nullptr, "r", interrupted);
    const auto closeCut = qScopeGuard([cut] { std::fclose(cut); });
    if (typed == "^C") m_context.streams.in = cut;
    m_context.streams.inIsTerminal = true;
    QCOMPARE(Run(Args("--end 1 --output " + Root() + "/out")), status);
    const QString asked = "本当にやる?\n" + kSummary240 + "\n(はい/いいえ) [Y/n] ";
    QVERIFY2(m_err->Text().startsWith(asked), qPrintable(m_err->Text()));
    if (status != kExitDone) QCOMPARE(m_err->Text().mid(asked.size()), said);
    QCOMPARE(FilesUnder(Root()).size(), status == kExitDone ? 240 : 0);
    // A folder made for --output goes again when the run does not.
    QCOMPARE(QFileInfo::exists(Root() + "/out"), status == kExitDone);
}

void tst_CommandLine::progressLineFitsTheTerminal_data() {
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("line");  // after 100 of 240 frames, the last 50 in 5 s
    QTest::addColumn<bool>("japanese");
    QTest::newRow("80") << 80 << "100/240  41%  10 frames/s  0:00:14 left" << false;
    QTest::newRow("40") << 40 << "100/240  41%  10 frames/s  0:00:14 left" << false;
    QTest::newRow("30") << 30 << "100/240  41%  10 frames/s" << false;
    QTest::newRow("20") << 20 << "100/240  41%" << false;
    QTest::newRow("5") << 5 << "100/" << false;
    // Japanese characters take two columns each: 32 characters, 36 columns.
    QTest::newRow("37, Japanese") << 37 << "100/240  41%  10 枚/秒  残り 0:00:14" << true;
    QTest::newRow("34, Japanese") << 34 << "100/240  41%  10 枚/秒" << true;
}

// Drawn on a terminal only, never wider than it (its width asked as it draws), the rate and the
// time left from the last seconds, and cleared at the end.
void tst_CommandLine::progressLineFitsTheTerminal() {
    QFETCH(int, columns);
    QFETCH(QString, line);
    QFETCH(bool, japanese);
    const MessageLanguage language(japanese ? MessageTongue::Japanese : MessageTongue::English);
    m_context.streams.errIsTerminal = true;
    m_context.streams.columns = [columns] { return columns; };
    TerminalRunView view(m_context.streams);
    view.SetProgressMaximum(240);
    view.ShowProgress();
    // A slow start (50 frames in 50 s), then 10 frames a second.
    for (int frame = 1; frame <= 100; ++frame) {
        m_steadyMs += frame <= 50 ? 1000 : 100;
        view.StepProgress();
    }
    const QStringList drawn = m_err->Text().split(u'\r', Qt::SkipEmptyParts);
    QVERIFY(drawn.size() >= 100);
    for (const QString& each : drawn)
        QVERIFY2(m_context.streams.locale.Columns(each.chopped(3)) < columns, qPrintable(each));
    QCOMPARE(drawn.last(), line + "\x1b[K");
    if (japanese) return;
    view.HideProgress();
    QVERIFY(m_err->Text().endsWith("\r\x1b[K"));

    // Live: written, the next stamp, the skipped.
    view.WaitingFor(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 20)), 3, 0);
    const QString live = columns >= 40   ? "100 written  next 10:00:20  3 skipped"
                         : columns >= 30 ? "100 written  next 10:00:20"
                         : columns >= 20 ? "100 written"
                                         : "100 ";
    QVERIFY2(m_err->Text().endsWith('\r' + live + "\x1b[K"), qPrintable(m_err->Text().right(60)));
    // And the frames written again, once there are any.
    view.WaitingFor(QDateTime(QDate(2024, 3, 15), QTime(10, 0, 20)), 3, 2);
    if (columns >= 80)
        QVERIFY2(m_err->Text().endsWith("\r100 written  next 10:00:20  3 skipped  2 rewritten\x1b[K"),
                 qPrintable(m_err->Text().right(60)));

    // Not on a terminal: nothing.
    m_context.streams.errIsTerminal = false;
    Capture quiet;
    m_context.streams.err = quiet.File();
    TerminalRunView silent(m_context.streams);
    silent.ShowProgress();
    silent.StepProgress();
    silent.HideProgress();
    QCOMPARE(quiet.Text(), QString());
}

void tst_CommandLine::stopSignalLeavesOnlyWholeFrames_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::newRow("Ctrl+C") << int(SIGINT) << "Ctrl+C";
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGHUP") << int(SIGHUP) << "SIGHUP";
}

// A whole run with standard error on a terminal: the summary, the progress line drawn and
// cleared, the completion text on standard output, every frame.
void tst_CommandLine::wholeRunOnATerminal() {
    m_context.streams.errIsTerminal = true;
    m_context.streams.columns = [] { return 60; };
    m_context.streams.steadyMs = [this] { return m_steadyMs += 300; };
    QCOMPARE(Run(Args("-y --start 10 --end 11 --output " + Root() + "/out")), int(kExitDone));
    const QString err = m_err->Text();
    QVERIFY2(err.startsWith(kSummary240 + "\n\r0/240"), qPrintable(err.left(200)));
    QVERIFY2(err.contains(QRegularExpression("\r\\d+/240 +\\d+%")), qPrintable(err.right(200)));
    QVERIFY2(err.endsWith("\r\x1b[K"), qPrintable(err.right(40)));
    for (const QString& line : err.split(u'\r')) QVERIFY2(line.size() - 3 < 60, qPrintable(line));
    QVERIFY(QRegularExpression("^\\d+:\\d\\d:\\d\\d - \\d+:\\d\\d:\\d\\d\\n$")
                .match(m_out->Text())
                .hasMatch());
    QCOMPARE(FilesUnder(Root() + "/out").size(), 240);
}

// A stop signal ends the run after the frame being written: no completion line, every file
// whole, how many were written, and the status 128 + the signal.
void tst_CommandLine::stopSignalLeavesOnlyWholeFrames() {
    QFETCH(int, signal);
    QFETCH(QString, name);
    const QString hour = Root() + "/240315/24031500";
    std::atomic<bool> stop = false;
    std::thread presser([&] {
        while (!stop && QDir(hour).entryList(QDir::Files).size() < 20) usleep(200);
        if (!stop) kill(getpid(), signal);
    });
    // 10,800 frames: the run is still going when the signal comes, however slow the machine.
    const int status = Run(Args("--yes --interval 1 --end 3"));
    stop = true;
    presser.join();

    QCOMPARE(status, 128 + signal);
    QCOMPARE(m_out->Text(), QString());
    const QStringList files = FilesUnder(Root());
    QVERIFY2(files.size() >= 20 && files.size() < 10800, qPrintable(QString::number(files.size())));
    QVERIFY2(m_err->Text().endsWith(QStringLiteral("dayframes: %1 により 10800 枚中 %2 枚で停止"
                                                   "しました。書き込んだ画像はすべて完全なまま"
                                                   "残ります\n")
                                        .arg(name)
                                        .arg(files.size())),
             qPrintable(m_err->Text()));
    for (const QString& f : files) QCOMPARE(QFileInfo(Root() + '/' + f).size(), kFrameBytes);
}

void tst_CommandLine::manifestOfARun_data() {
    QTest::addColumn<QString>("manifest");  // "@" stands for the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("frames");  // on disk after it
    QTest::addColumn<QString>("err");  // how standard error ends
    QTest::addColumn<bool>("syncFails");  // the manifest's own fdatasync, through the run's calls
    QTest::newRow("a file") << "@/m.csv" << int(kExitDone) << 180 << "ハードディスクの残:10GB\n"
                            << false;
    QTest::newRow("a file there already") << "@/old.csv" << int(kExitDone) << 180
                                          << "ハードディスクの残:10GB\n" << false;
    // The completion line goes to standard error, beside the summary.
    QTest::newRow("standard output") << "-" << int(kExitDone) << 180 << "TIME" << false;
    QTest::newRow("a stream that takes nothing")
        << "/dev/full" << int(kExitFailed) << 0
        << "dayframes: cannot write the manifest '/dev/full'\ndayframes: /dev/full: " +
               SystemErrorText(ENOSPC) + '\n'
        << false;
    // Rows stored but not on the disk are rows a power cut can take: the run ends before its
    // first frame.
    QTest::newRow("a file whose rows cannot be synced")
        << "@/m.csv" << int(kExitFailed) << 0
        << "dayframes: cannot write the manifest '@/m.csv'\ndayframes: @/m.csv: " +
               SystemErrorText(EIO) + '\n'
        << true;
}

// The manifest from the command line: one row for each stamp, the frames there and no others;
// on standard output, nothing else is there; one that cannot be written ends the run, naming it.
void tst_CommandLine::manifestOfARun() {
    QFETCH(QString, manifest);
    QFETCH(int, status);
    QFETCH(int, frames);
    QFETCH(QString, err);
    QFETCH(bool, syncFails);
    const QString path = QString(manifest).replace(u'@', m_dir->path());
    err.replace(u'@', m_dir->path());
    QVERIFY(WriteAll(m_dir->filePath("old.csv"), QByteArray(100000, 'x')));
    m_context.fileCalls.fdatasync = [&](int fd) {
        struct stat synced, file;
        if (syncFails && ::fstat(fd, &synced) == 0 && ::stat(qPrintable(path), &file) == 0 &&
            synced.st_ino == file.st_ino && synced.st_dev == file.st_dev) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    };
    QCOMPARE(Run(Args("--yes --off 00:30-00:45 --mtime=stamp --manifest " + path)), status);
    const QString errText = m_err->Text();
    if (err == "TIME") {
        QVERIFY2(QRegularExpression("\\n\\d+:\\d\\d:\\d\\d - \\d+:\\d\\d:\\d\\d\\n$")
                     .match(errText)
                     .hasMatch(),
                 qPrintable(errText));
    } else {
        QVERIFY2(errText.endsWith(err), qPrintable(errText));
    }
    const QStringList files = FilesUnder(Root());
    QCOMPARE(files.size(), frames);
    if (status != kExitDone) return;

    const QString csv = manifest == "-" ? m_out->Text() : QString::fromUtf8(ReadAll(path));
    if (manifest != "-") {
        // The room taken ahead for rows to come (a MiB) is given back at the end.
        struct stat info;
        QCOMPARE(::stat(qPrintable(path), &info), 0);
        QVERIFY2(info.st_blocks * 512 < info.st_size + 512 * 1024,
                 qPrintable(QStringLiteral("%1 bytes hold %2 KiB")
                                .arg(info.st_size)
                                .arg(info.st_blocks / 2)));
    }
    QStringList lines = csv.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.takeFirst(), QStringLiteral("path,stamp,bytes,status"));
    QCOMPARE(lines.takeLast(), QString());
    QCOMPARE(lines.size(), 240);
    QStringList written;
    for (const QString& line : lines) {
        const QStringList fields = line.split(u',');
        QCOMPARE(fields.size(), 4);
        if (fields[3] == "written") written << fields[0];
        QCOMPARE(fields[3], QLatin1String(fields[1] >= "2024-03-15T00:30:00" &&
                                                  fields[1] < "2024-03-15T00:45:00"
                                              ? "off"
                                              : "written"));
    }
    QCOMPARE(written, files);
    QCOMPARE(lines[120], QStringLiteral("240315/24031500/240315003000.bmp,2024-03-15T00:30:00,0,off"));
    const QDateTime stamp(QDate(2024, 3, 15), QTime(0, 59, 45));
    QCOMPARE(QFileInfo(Root() + "/240315/24031500/240315005945.bmp").lastModified(), stamp);
}

void tst_CommandLine::encodedFramesFromTheCommandLine_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("extension");
    QTest::newRow("jpeg") << "jpeg" << ".jpg";
    QTest::newRow("png") << "png" << ".png";
}

// --format: the same tree with other names, the summary's size per frame that of an encoded
// frame, the manifest's bytes those of each file.
void tst_CommandLine::encodedFramesFromTheCommandLine() {
    QFETCH(QString, format);
    QFETCH(QString, extension);
    const QString manifest = m_dir->filePath("m.csv");
    QCOMPARE(Run(Args("--yes --jobs 3 --manifest " + manifest + " --format " + format)),
             int(kExitDone));
    const QRegularExpressionMatch summary =
        QRegularExpression("^320X240の24bit画像:1枚あたり(\\d+)KB\n240枚の合計サイズ:")
            .match(m_err->Text());
    QVERIFY2(summary.hasMatch(), qPrintable(m_err->Text()));
    const QStringList files = FilesUnder(Root());
    QCOMPARE(files.size(), 240);
    QCOMPARE(files.first(), "240315/24031500/240315000000" + extension);
    qint64 total = 0;
    QStringList lines = QString::fromUtf8(ReadAll(manifest)).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 242);
    for (int i = 0; i < files.size(); ++i) {
        const qint64 bytes = QFileInfo(Root() + '/' + files[i]).size();
        total += bytes;
        QCOMPARE(lines[i + 1].section(u',', 0, 0), files[i]);
        QCOMPARE(lines[i + 1].section(u',', 2, 2).toLongLong(), bytes);
    }
    QVERIFY(total <= summary.captured(1).toLongLong() * 1024 * 240 * 101 / 100);
}

// A live camera from 23:59:40 to midnight at 5 s: four frames, each when the clock reaches it.
void tst_CommandLine::liveRecordsFromNowToTheEnd() {
    std::int64_t now =
        QDateTime(QDate(2024, 3, 15), QTime(23, 59, 38)).toMSecsSinceEpoch() * 1'000'000;
    QList<std::int64_t> writtenAt;
    m_context.clock = {[&] { return now; },
                       [&](std::int64_t deadline) { now = std::max(now, deadline); }};
    m_context.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                        unsigned flags) {
        writtenAt << now;
        return ::renameat2(a, from, b, to, flags);
    };
    QCOMPARE(Run(Args("--live --start 23 --interval 5 --yes")), int(kExitDone));
    QCOMPARE(FilesUnder(Root()),
             (QStringList{"240315/24031523/240315235940.bmp", "240315/24031523/240315235945.bmp",
                          "240315/24031523/240315235950.bmp", "240315/24031523/240315235955.bmp"}));
    QCOMPARE(writtenAt.size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(writtenAt[i],
                 QDateTime(QDate(2024, 3, 15), QTime(23, 59, 40 + 5 * i)).toMSecsSinceEpoch() *
                     1'000'000);
    QVERIFY2(m_err->Text().startsWith("320X240の24bit画像:1枚あたり226KB\n4枚の合計サイズ:904KB\n"),
             qPrintable(m_err->Text()));
    QVERIFY2(m_err->Text().endsWith("dayframes: 4 枚を書き込みました、0 枚スキップ\n"),
             qPrintable(m_err->Text()));
    (void)kNs;
}

// The person at the terminal takes 12 s to answer: the run counts and starts from the answer,
// a second on, not from when the estimate was shown; the stamps of the wait are not the run's.
// A stop after the first frame tells the count.
void tst_CommandLine::liveStartsAfterTheQuestion() {
    std::int64_t now =
        QDateTime(QDate(2024, 3, 15), QTime(23, 59, 18)).toMSecsSinceEpoch() * 1'000'000;
    m_context.clock = {[&] { return now; },
                       [&](std::int64_t deadline) { now = std::max(now, deadline); }};
    struct Typist {
        std::int64_t* now;
        bool answered = false;
    } typist{&now};
    cookie_io_functions_t slow{};
    slow.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
        auto* typist = static_cast<Typist*>(cookie);
        if (typist->answered || size < 2) return 0;
        typist->answered = true;
        *typist->now += 12 * kNs;
        buffer[0] = 'y';
        buffer[1] = '\n';
        return 2;
    };
    FILE* const in = fopencookie(&typist, "r", slow);
    const auto closeIn = qScopeGuard([in] { std::fclose(in); });
    m_context.streams.in = in;
    m_context.streams.inIsTerminal = true;
    m_context.fileCalls.renameat2 = [](int a, const char* from, int b, const char* to,
                                       unsigned flags) {
        const int renamed = ::renameat2(a, from, b, to, flags);
        kill(getpid(), SIGTERM);
        return renamed;
    };
    QCOMPARE(Run(Args("--live --start 23 --interval 5")), 128 + SIGTERM);
    // Shown at 23:59:18, from 23:59:20; run from 23:59:31, the answer and a second on.
    QVERIFY2(m_err->Text().contains("8枚の合計サイズ"), qPrintable(m_err->Text()));
    QCOMPARE(FilesUnder(Root()), QStringList{"240315/24031523/240315235935.bmp"});
    QVERIFY2(m_err->Text().endsWith("dayframes: SIGTERM により 5 枚中 1 枚で停止しました、0 枚"
                                    "スキップ。書き込んだ画像はすべて完全なまま残ります\n"),
             qPrintable(m_err->Text()));
}

void tst_CommandLine::threadsFromTheMachineUnlessTold_data() {
    QTest::addColumn<QString>("args");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("used");
    QTest::newRow("jpeg") << "--format jpeg" << 4 << 240
                          << "1 writer, 4 encoding (4 of the cores), in stamp order";
    QTest::newRow("png, many cores") << "--format png --start 8 --end 12" << 15 << 960
                                     << "4 writers, 15 encoding (15 of the cores), each writer "
                                        "taking whole hours";
    QTest::newRow("jpeg, two hours") << "--format jpeg --start 8 --end 10" << 15 << 480
                                     << "2 writers, 15 encoding (15 of the cores), each writer "
                                        "taking whole hours";
    QTest::newRow("bmp") << "--start 8 --end 12" << 15 << 960
                         << "4 writers (4 of the cores), each writer taking whole hours";
    QTest::newRow("bmp, one hour") << "" << 15 << 240
                                   << "1 writer (4 of the cores), in stamp order";
    QTest::newRow("--jobs") << "--format png --jobs 3" << 15 << 240
                            << "1 writer, 3 encoding (--jobs), in stamp order";
    QTest::newRow("--jobs, bmp") << "--jobs 8 --start 8 --end 11" << 15 << 720
                                 << "3 writers (--jobs), each writer taking whole hours";
}

// Without --jobs the run's encoders and writers come from the cores the process may use; the
// writers take whole hour folders, at most as many as the run has (one, in stamp order, for a
// single hour); --jobs overrides; --verbose says which. The tree is whole either way.
void tst_CommandLine::threadsFromTheMachineUnlessTold() {
    QFETCH(QString, args);
    QFETCH(int, cores);
    QFETCH(int, frames);
    QFETCH(QString, used);
    m_context.tongue = MessageTongue::English;  // the plan's words; their Japanese: a locale row
    m_context.cores = [cores] { return cores; };
    QStringList created;
    std::mutex createdMutex;
    m_context.fileCalls.openat = [&](int folder, const char* name, int flags, mode_t mode) {
        if (flags & O_CREAT) {
            std::lock_guard lock(createdMutex);
            created << QString::fromLatin1(name);
        }
        return ::openat(folder, name, flags, mode);
    };
    QCOMPARE(Run(Args("--yes --verbose " + args)), int(kExitDone));
    QVERIFY2(m_err->Text().contains("dayframes: " + used + '\n'), qPrintable(m_err->Text()));
    QCOMPARE(FilesUnder(Root()).size(), frames);
    QCOMPARE(created.size(), frames);
    if (used.startsWith("1 writer")) {
        QStringList sorted = created;
        sorted.sort();
        QCOMPARE(created, sorted);
    }
}

// With --yes the summary's count and the run's are one: counted from one start instant, even
// on a clock that moves on at every reading (here by 1 ms, across 23:59:40 a second on).
void tst_CommandLine::liveCountShownIsTheCountRun() {
    std::int64_t now =
        QDateTime(QDate(2024, 3, 15), QTime(23, 59, 38, 999)).toMSecsSinceEpoch() * 1'000'000;
    m_context.clock = {[&] { return now += 1'000'000; },
                       [&](std::int64_t deadline) { now = std::max(now, deadline); }};
    QCOMPARE(Run(Args("--live --start 23 --interval 5 --yes")), int(kExitDone));
    QVERIFY2(m_err->Text().contains("\n4枚の合計サイズ:"), qPrintable(m_err->Text()));
    QVERIFY2(m_err->Text().endsWith("dayframes: 4 枚を書き込みました、0 枚スキップ\n"),
             qPrintable(m_err->Text()));
    QCOMPARE(FilesUnder(Root()).size(), 4);
}

// The question answered after the run's last stamp: nothing left to record, as when nothing is
// left before it; nothing is made.
void tst_CommandLine::nothingLeftAfterTheQuestion() {
    const std::int64_t asked =
        QDateTime(QDate(2024, 3, 15), QTime(23, 59, 50)).toMSecsSinceEpoch() * 1'000'000;
    const std::int64_t answered =
        QDateTime(QDate(2024, 3, 16), QTime(0, 0, 3)).toMSecsSinceEpoch() * 1'000'000;
    m_context.clock = {[&] { return std::ftell(m_in->File()) > 0 ? answered : asked; },
                       [](std::int64_t) {}};
    std::fputs("y\n", m_in->File());
    std::rewind(m_in->File());
    m_context.streams.inIsTerminal = true;
    QCOMPARE(Run(Args("--live --start 23 --interval 5")), int(kExitRefused));
    QVERIFY2(m_err->Text().contains("\n1枚の合計サイズ:"), qPrintable(m_err->Text()));
    QVERIFY2(m_err->Text().endsWith(
                 "[Y/n] dayframes: 今日の 24:00 までに記録するものが残っていません\n"),
             qPrintable(m_err->Text()));
    QCOMPARE(FilesUnder(Root()), QStringList());
}

void tst_CommandLine::diskFilledDuringTheRun_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("frameBytes");  // 0: any
    QTest::addColumn<int>("frames");      // written; 0: some, not all
    QTest::newRow("BMP at disk speed") << "--yes" << int(kFrameBytes) << 5;
    QTest::newRow("PNG at disk speed") << "--yes --format png" << 0 << 5;
    // The fifth frame is written ahead of its stamp: it goes, unseen.
    QTest::newRow("live") << "--yes --live --start 10 --end 11 --interval 5" << int(kFrameBytes)
                          << 4;
    // The writers are looked at a few times a second: a few frames more.
    QTest::newRow("BMP on two writers") << "--yes --jobs 2 --end 2" << int(kFrameBytes) << 0;
}

// Another program fills the disk while the run writes: once a frame more would leave less than
// 500 MB free, the run ends at a whole frame with the refusal, a line saying it stopped part-way
// and how many frames it wrote, and status 3.
void tst_CommandLine::diskFilledDuringTheRun() {
    QFETCH(QString, arguments);
    QFETCH(int, frameBytes);
    QFETCH(int, frames);
    std::int64_t now = QDateTime(QDate(2024, 3, 15), QTime(10, 0)).toMSecsSinceEpoch() * 1'000'000;
    m_context.clock = {[&] { return now; },
                       [&](std::int64_t deadline) { now = std::max(now, deadline); }};
    std::atomic<int> writes = 0;
    m_context.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
        if (++writes == 5) m_freeKB = 512000 + 2;  // no frame more fits
        return ::writev(fd, parts, count);
    };
    QCOMPARE(Run(Args(arguments)), int(kExitRefused));
    QVERIFY2(m_err->Text().contains("dayframes: 無茶だ、やめろ\n"), qPrintable(m_err->Text()));
    const QStringList files = FilesUnder(Root());
    const int planned = arguments.contains("--end 2") ? 480 : arguments.contains("--live") ? 719 : 240;
    QVERIFY2(m_err->Text().endsWith(
                 QStringLiteral("\n\nハードディスクの残:500MB\ndayframes: 空き容量が足りないため %1 枚中 "
                                "%2 枚で停止しました。書き込んだ画像はすべて完全なまま残ります\n")
                     .arg(planned)
                     .arg(files.size())),
             qPrintable(m_err->Text()));
    if (frames != 0) QCOMPARE(files.size(), frames);
    QVERIFY2(files.size() >= 4 && files.size() < planned, qPrintable(QString::number(files.size())));
    for (const QString& f : files)
        if (frameBytes != 0) QCOMPARE(QFileInfo(Root() + '/' + f).size(), qint64(frameBytes));
    int entries = 0;  // hidden ones too
    for (const char* hour : {"00", "01", "10"})
        entries += QDir(Root() + "/240315/240315" + hour).entryList(QDir::Hidden | QDir::Files).size();
    QCOMPARE(entries, files.size());
}

// --utc east of UTC: the stamps are UTC's readings, in the names (%s too) and the file times, and
// the live camera records by UTC's clock; the zone is the process's own again afterwards.
void tst_CommandLine::utcNamesTimesAndCamera() {
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "JST-9");
    tzset();
    const auto putBack = qScopeGuard([&] {
        if (hadZone) {
            qputenv("TZ", zone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    });
    QCOMPARE(Run(Args("--utc --interval 15 --mtime stamp --names %Y%m%dT%H%M%SZ-%s -y")),
             int(kExitDone));
    const QStringList files = FilesUnder(Root());
    QCOMPARE(files.size(), 240);
    QCOMPARE(files.first(), "20240315T000000Z-1710460800.bmp");
    QCOMPARE(files.last(), "20240315T005945Z-1710464385.bmp");
    QCOMPARE(QFileInfo(Root() + '/' + files.last()).lastModified().toSecsSinceEpoch(), 1710464385);
    QCOMPARE(qgetenv("TZ"), QByteArray("JST-9"));

    // 23:59:38.5 of the day by UTC's clock, 08:59:38.5 of the next by Tokyo's. The pattern's
    // folder takes the start a moment later, the count shown with it: the count run.
    std::int64_t now = std::int64_t(1710547178) * kNs + kNs / 2;
    m_context.clock = {[&] { return now; },
                       [&](std::int64_t deadline) { now = std::max(now, deadline); }};
    QVERIFY(QDir(Root()).removeRecursively() && QDir().mkpath(Root()));
    QCOMPARE(Run(Args("--live --utc --start 23 --interval 5 --names %Y%m%d/%H%M%SZ -y")),
             int(kExitDone));
    QCOMPARE(FilesUnder(Root()), (QStringList{"20240315/235945Z.bmp", "20240315/235950Z.bmp",
                                              "20240315/235955Z.bmp"}));
    QVERIFY2(m_err->Text().contains("\n3枚の合計サイズ"), qPrintable(m_err->Text()));
    QCOMPARE(qgetenv("TZ"), QByteArray("JST-9"));
}

void tst_CommandLine::lostOutputIsAFailure_data() {
    QTest::addColumn<QString>("arguments");
    QTest::newRow("help") << "--help";
    QTest::newRow("estimate") << "--estimate";
    QTest::newRow("completion line") << "--yes";
}

// Standard output that cannot be written (a full disk, a closed pipe) fails the program, as a
// GNU tool does.
void tst_CommandLine::lostOutputIsAFailure() {
    QFETCH(QString, arguments);
    FILE* full = std::fopen("/dev/full", "w");
    QVERIFY(full);
    m_context.streams.out = full;
    const int status = Run(Args(arguments));
    std::fclose(full);
    QCOMPARE(status, int(kExitFailed));
    QVERIFY2(m_err->Text().endsWith("dayframes: 書き込みエラー: " + SystemErrorText(ENOSPC) + '\n'),
             qPrintable(m_err->Text()));
}

// A frame that cannot be written: the box's text, then which file and why.
void tst_CommandLine::failureNamesTheFrameAndWhy() {
    m_context.fileCalls.writev = [](int, const iovec*, int) -> ssize_t {
        errno = EIO;
        return -1;
    };
    QCOMPARE(Run(Args("--yes")), int(kExitFailed));
    const QString frame = Root() + "/240315/24031500/240315000000.bmp";
    QVERIFY2(m_err->Text().endsWith("dayframes: ストリームへの書き込みエラー.\ndayframes: " +
                                    frame + ": " + SystemErrorText(EIO) + '\n'),
             qPrintable(m_err->Text()));
    QCOMPARE(FilesUnder(Root()), QStringList());
}

void tst_CommandLine::theProgram_data() {
    QTest::addColumn<QString>("name");  // what it is started as: the copy, or a link to it
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output");  // lines of standard output or error
    const auto row = [](const char* tag, const char* name, const char* arguments, int status,
                        const QStringList& output) {
        QTest::newRow(tag) << name << arguments << status << output;
    };
    row("help", "dayframes", "--help", kExitDone, {"Usage: dayframes [OPTION]..."});
    // GNU's lines.
    const QString version = QStringLiteral("dayframes " DAYFRAMES_PROJECT_VERSION) + VersionCommit();
    const QStringList versionLines = {
        version, "Copyright (C) 2026 dayframes developers.",
        "License MIT: <https://opensource.org/licenses/MIT>.",
        "This is free software: you are free to change and redistribute it.",
        "There is NO WARRANTY, to the extent permitted by law."};
    row("version", "dayframes", "--version", kExitDone, versionLines);
    row("-V", "dayframes", "-V", kExitDone, versionLines);
    row("-v, kept one release", "dayframes", "-v", kExitDone,
        {version, "dayframes: -v is -V now, and will be --verbose in the next release"});
    row("unknown option", "dayframes", "-x", kExitUsage,
        {"dayframes: invalid option -- 'x'", "Try 'dayframes --help' for more information."});
    // Both lines name the program as started.
    row("through a link", "df", "-x", kExitUsage,
        {"df: invalid option -- 'x'", "Try 'df --help' for more information."});
    // Disk or no disk, a run nobody can confirm is refused.
    row("no terminal", "dayframes", "--output @", kExitRefused, {});
    // Without options it is the window, which needs a display: it says so.
    row("the window, no display", "dayframes", "", 1,
        {"dayframes: no display to open the window on; options run without one: --help"});
}

// The installed program itself, with no display: options reach the run, not Qt.
void tst_CommandLine::theProgram() {
    QFETCH(QString, name);
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    QVERIFY(QFile::copy(DAYFRAMES_BINARY, program.filePath("dayframes")));
    const QString binary = program.filePath(name);
    if (name != "dayframes") QVERIFY(QFile::link("dayframes", binary));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    process.setProcessEnvironment(env);
    process.start(binary,
                  QString(arguments).replace(u'@', m_dir->path()).split(u' ', Qt::SkipEmptyParts));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError())
            .split(u'\n');
    for (const QString& line : output)
        QVERIFY2(lines.contains(line), qPrintable(lines.join(u'\n')));
    for (const QString& line : lines) QVERIFY2(line.size() <= 80, qPrintable(line));
    QCOMPARE(FilesUnder(m_dir->path()), QStringList());
    QStringList installed{"dayframes"};
    if (name != "dayframes") installed << name;
    QCOMPARE(FilesUnder(program.path()), installed);
}

// Installed system-wide, the tree goes to the user's folder, never beside the program, made
// for a run that goes ahead and gone again with one that does not; --output still decides.
void tst_CommandLine::installedSystemWideWritesToTheUsersFolder() {
    const QString user = m_dir->filePath("home/dayframes");
    m_context.userFolder = user.toStdString() + '/';
    QCOMPARE(Run(Args("--start 5 --end 2 --yes")), int(kExitRefused));
    QVERIFY(!QFileInfo::exists(user));
    QCOMPARE(Run(Args("--yes")), int(kExitDone));
    QCOMPARE(FilesUnder(user).size(), 240);
    QCOMPARE(FilesUnder(Root()), QStringList());
    // The summary says where.
    QVERIFY2(m_err->Text().contains(kSummary240 + "\n保存先:" + user + "\n"),
             qPrintable(m_err->Text()));
    m_context.tongue = MessageTongue::English;
    QCOMPARE(Run(Args("--yes --output " + m_dir->filePath("elsewhere"))), int(kExitDone));
    QCOMPARE(FilesUnder(m_dir->filePath("elsewhere")).size(), 240);
    QCOMPARE(FilesUnder(Root()), QStringList());
    QVERIFY2(!m_err->Text().contains("Written to"), qPrintable(m_err->Text()));
    QCOMPARE(Run(Args("--estimate")), int(kExitDone));
    QVERIFY2(m_out->Text().endsWith("Free on the disk: 10 GB\nWritten to: " + user + "\n"),
             qPrintable(m_out->Text()));

    // The window says so too.
    const std::string root = user.toStdString() + '/';
    MainWindow window({[root] { return root; },
                   [](const std::string&, const std::string&) { return kTenGiB; }, m_context.locale,
                   CaptionFont(96, m_context.locale), user});
    window.show();
    BoxAnswerer boxes({QMessageBox::No});
    QTest::mouseClick(window.findChild<QPushButton*>("Btn1"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().contains(kSummary240 + "\n保存先:" + user + "|"),
             qPrintable(boxes.shown.first()));
}

// Every message the command line prints, in English under C and as the window has it under a
// Japanese locale: its refusals, failures and summary. "@" stands for the program's folder.
void tst_CommandLine::messagesFollowTheLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("fault");  // "", "full", "fills", "open", "write"
    QTest::addColumn<QString>("shown");  // standard output, then standard error
    const QString en =
        "320x240, 24-bit frames, 226 KB each\n240 frames in all: 52 MB\n\n"
        "Free on the disk: ";
    const QString ja =
        "320X240の24bit画像:1枚あたり226KB\n240枚の合計サイズ:52MB\n\n"
        "ハードディスクの残:";
    const QString frame = "@/240315/24031500/240315000000.bmp";
    const struct {
        const char* name;
        QString arguments, fault, english, japanese;
    } rows[] = {
        {"summary", "--estimate", "", en + "10 GB\n", ja + "10GB\n"},
        {"an encoded frame's summary", "--estimate --format png --size 640x480 --depth 32", "",
         "640x480, 32-bit frames, ", "640X480の32bit画像:1枚あたり"},
        {"hours", "--start 5 --end 3", "", "dayframes: the end hour is not after the start hour\n",
         "dayframes: そんなアホな時間設定があるかい\n"},
        {"no room", "--yes", "full",
         "dayframes: less than 500 MB would stay free on the disk\n" + en + "100 MB\n",
         "dayframes: 無茶だ、やめろ\n" + ja + "100MB\n"},
        {"the question", "", "", "Write these frames?\n" + en, "本当にやる?\n" + ja},
        {"a frame not made", "--yes", "open",
         "dayframes: cannot create the file \"" + frame + "\" (",
         "dayframes: ファイル \"" + frame + "\" ("},
        {"a frame not written", "--yes", "write", "dayframes: error writing the stream.\n",
         "dayframes: ストリームへの書き込みエラー.\n"},
        // The command line's own texts, in the same language as the window's around them.
        {"the prompt, answered no", "", "terminal", "\n[Y/n] dayframes: nothing written\n",
         "\n(はい/いいえ) [Y/n] dayframes: 何も書き込みませんでした\n"},
        {"nobody to answer", "", "",
         "dayframes: standard input is not a terminal: give --yes to run without asking\n",
         "dayframes: 標準入力が端末ではありません: 確認せずに実行するには --yes を指定してください\n"},
        {"a usage error", "--start 24", "",
         "dayframes: invalid hour '24' for '--start' (0 to 23)\nTry 'dayframes --help' for more "
         "information.\n",
         "dayframes: '--start' の 時 '24' が無効です (0 から 23)\n詳しくは 'dayframes --help' "
         "を実行してください。\n"},
        {"--help", "--help", "", "      --date=YYYY-MM-DD     date of the frames (default: today)\n",
         "      --date=YYYY-MM-DD     画像の日付 (既定: 今日)\n"},
        {"--help's exit statuses", "--help", "", "Exit status:\n  0    done, or the estimate shown\n",
         "終了ステータス:\n  0    完了、または見積もりを表示した\n"},
        {"nothing left to record", "--live --end 10 -y", "",
         "dayframes: nothing left to record today before 10:00\n",
         "dayframes: 今日の 10:00 までに記録するものが残っていません\n"},        {"--verbose's plan", "--yes --verbose --format png --jobs 8 --start 8 --end 11", "",
         "dayframes: 2 writers, 8 encoding (--jobs), each writer taking whole hours\n",
         "dayframes: 書き手 2 つ、符号化 8 スレッド (--jobs)、各書き手が1時間単位で受け持つ\n"},
        {"the disk filled part-way", "--yes", "fills",
         "dayframes: stopped for want of room after ",
         "dayframes: 空き容量が足りないため 240 枚中 "},
        {"a date out of range", "--date 0099-12-31", "",
         "dayframes: invalid date '0099-12-31' for '--date' (0100-01-01 to 9999-12-31)\n",
         "dayframes: '--date' の日付 '0099-12-31' は範囲外です (0100-01-01 から 9999-12-31)\n"},
        {"--mtime=stamp on a server", "--upload=ftp://h/ --mtime=stamp", "",
         "dayframes: '--mtime=stamp' cannot set a server's file times\n",
         "dayframes: '--mtime=stamp' ではサーバーのファイル時刻を設定できません\n"},
        {"an upload's option without one", "--upload-mode=straight", "",
         "dayframes: '--upload-mode' is for uploads (--upload=URL)\n",
         "dayframes: '--upload-mode' はアップロードのためのものです (--upload=URL)\n"},
        {"--help's upload rows", "--help", "",
         "      --upload-insecure     accept a server whose TLS certificate or SSH\n",
         "      --upload-insecure     TLS 証明書または SSH ホスト鍵を検証できない\n"},
    };
    for (const auto& row : rows) {
        for (const char* locale : {"C", "ja_JP.UTF-8"}) {
            QTest::addRow("%s, %s", row.name, locale)
                << locale << row.arguments << row.fault
                << (*locale == 'C' ? row.english : row.japanese);
        }
    }
    QTest::newRow("LANG=en_US.UTF-8 speaks English")
        << "en_US.UTF-8"
        << "--start 5 --end 3"
        << ""
        << "dayframes: the end hour is not after the start hour\n";
    QTest::newRow("LANG=ja keeps Japanese") << "ja"
                                            << "--start 5 --end 3"
                                            << ""
                                            << "dayframes: そんなアホな時間設定があるかい\n";
}

void tst_CommandLine::messagesFollowTheLocale() {
    QFETCH(QString, locale);
    QFETCH(QString, arguments);
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    m_context.tongue = ChooseMessageTongue({"", "", "", locale.toStdString()}, true);
    if (fault == "full") m_freeKB = 100 * 1024;
    if (fault == "terminal") {
        std::fputs("n\n", m_in->File());
        std::rewind(m_in->File());
        m_context.streams.inIsTerminal = true;
    }
    if (fault == "open") {
        m_context.fileCalls.openat = [](int, const char*, int, mode_t) {
            errno = EACCES;
            return -1;
        };
    }
    std::atomic<int> writes = 0;
    if (fault == "fills") {  // another program takes the room after a few frames
        m_context.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
            if (++writes == 5) m_freeKB = 512000 + 2;
            return ::writev(fd, parts, count);
        };
    }
    if (fault == "write") {
        m_context.fileCalls.writev = [](int, const iovec*, int) -> ssize_t {
            errno = EIO;
            return -1;
        };
    }
    Run(Args(arguments));
    QString text = m_out->Text() + m_err->Text();
    text.replace(Root(), "@");
    QVERIFY2(text.contains(shown), qPrintable(text));
}

// The command line's English goes with its run: the window's texts stay the layout's.
void tst_CommandLine::theWindowKeepsItsTextsAfterAnEnglishRun() {
    m_context.tongue = MessageTongue::English;
    QCOMPARE(Run(Args("--start 5 --end 3")), int(kExitRefused));
    QVERIFY(m_err->Text().contains("the end hour"));
    const std::string root = Root().toStdString() + '/';
    MainWindow window({[root] { return root; },
                   [](const std::string&, const std::string&) { return kTenGiB; }, QLocale::c(),
                   CaptionFont(96, QLocale::c())});
    window.show();
    BoxAnswerer boxes({QMessageBox::No});
    QTest::mouseClick(window.findChild<QPushButton*>("Btn1"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown.first().contains("本当にやる?|320X240の24bit画像:1枚あたり226KB\n240枚の"
                                          "合計サイズ:52MB\n\nハードディスクの残:10GB"),
             qPrintable(boxes.shown.first()));
}

// An English run's strerror is English even with LANGUAGE=ja, which gettext (and so strerror)
// would read under any locale but C (libc's Japanese: tools/setup.sh installs libc-l10n).
void tst_CommandLine::theSystemsReasonIsInTheSentencesLanguage() {
    const QByteArray saved = qgetenv("LANGUAGE");
    const auto restore = qScopeGuard([&] { qputenv("LANGUAGE", saved); });
    qputenv("LANGUAGE", "ja");
    m_context.tongue = MessageTongue::English;
    QCOMPARE(Run(Args("--output /proc/x/y -y")), int(kExitUsage));
    QCOMPARE(m_err->Text(), "dayframes: cannot use '/proc/x/y' for '--output': No "
                            "such file or directory\n");
}

void tst_CommandLine::theMessageLocaleIsTheFirstSet_data() {
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("japanese");
    QTest::newRow("LANG") << ""
                          << ""
                          << "ja_JP.UTF-8" << true;
    QTest::newRow("LC_MESSAGES over LANG") << ""
                                           << "C"
                                           << "ja_JP.UTF-8" << false;
    QTest::newRow("LC_ALL over both") << "ja_JP.eucJP"
                                      << "C"
                                      << "C" << true;
    QTest::newRow("none") << ""
                          << ""
                          << "" << false;
    QTest::newRow("not ja: jv") << ""
                                << ""
                                << "jv_ID.UTF-8" << false;
}

// Read from the environment as setlocale(3) reads LC_MESSAGES.
void tst_CommandLine::theMessageLocaleIsTheFirstSet() {
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(bool, japanese);
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"),
                                qgetenv("LANGUAGE")};
    const auto restore = qScopeGuard([&] {
        qputenv("LC_ALL", saved[0]);
        qputenv("LC_MESSAGES", saved[1]);
        qputenv("LANG", saved[2]);
        qputenv("LANGUAGE", saved[3]);
    });
    qunsetenv("LANGUAGE");
    qputenv("LC_ALL", lcAll.toLatin1());
    qputenv("LC_MESSAGES", lcMessages.toLatin1());
    qputenv("LANG", lang.toLatin1());
    QCOMPARE(ChooseMessageTongue(SystemLocaleEnvironment(), true) == MessageTongue::Japanese,
             japanese);
}

void tst_CommandLine::chromaReachesTheFrames_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("luma");  // the luma's sampling factors in the frame header
    QTest::newRow("default") << "" << 0x22;
    QTest::newRow("420") << "--chroma 420" << 0x22;
    QTest::newRow("444") << "--chroma=444" << 0x11;
    QTest::newRow("444, several jobs") << "--chroma=444 --jobs 3" << 0x11;
    QTest::newRow("444, one job") << "--chroma=444 --jobs 1" << 0x11;
}

// Each frame of the run, on one thread or several, sampled as asked.
void tst_CommandLine::chromaReachesTheFrames() {
    QFETCH(QString, arguments);
    QFETCH(int, luma);
    const int status = Run(Args("--format jpeg --yes --interval 15 --end 1 " + arguments));
    QVERIFY2(status == kExitDone, qPrintable(m_err->Text()));
    const QStringList files = FilesUnder(Root());
    QCOMPARE(files.size(), 240);
    for (const QString& name : {files.first(), files.last()}) {
        const QByteArray jpeg = ReadAll(Root() + '/' + name);
        const qsizetype sof = jpeg.indexOf("\xff\xc0");
        QVERIFY(sof > 0);
        QCOMPARE(int(quint8(jpeg[sof + 11])), luma);
    }
}

void tst_CommandLine::estimateWritesThePlannedManifest_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<bool>("toStandardOutput");
    QTest::newRow("gaps, two days, a file")
        << "--off 00:30-00:45 --drop 20 --seed 7 --days 2" << false;
    QTest::newRow("names with the frame's number, JPEG")
        << "--names cam/%Y%m%d/%H%M%S-%5N --drop 10 --format jpeg --chroma 444 --end 1" << false;
    QTest::newRow("stdout, several writers") << "--drop 5 --jobs 3 --interval 10" << true;
    // Minute folders, four writers taking them: each writer's span numbered by the frames
    // written before it, not the stamps.
    QTest::newRow("names with the frame's number, several writers")
        << "--names seq/%H%M/%S-%4N --drop 10 --jobs 4 --end 1" << false;
}

// The estimate's manifest is the run's, row for row, before it: "planned" where the run writes
// the frame (BMP: its very bytes; JPEG: at most the bound), off and dropped where it does not,
// the names a pattern gives; and no frame is written.
void tst_CommandLine::estimateWritesThePlannedManifest() {
    QFETCH(QString, arguments);
    QFETCH(bool, toStandardOutput);
    const QString plan = m_dir->filePath("plan.csv");
    QCOMPARE(
        Run(Args("--estimate --manifest " + (toStandardOutput ? "-" : plan) + ' ' + arguments)),
        int(kExitDone));
    QCOMPARE(FilesUnder(Root()), QStringList());
    QString planned = toStandardOutput ? m_out->Text() : QString::fromUtf8(ReadAll(plan));
    // Standard output holds the manifest alone; the summary goes to standard error.
    if (toStandardOutput)
        QVERIFY2(m_err->Text().startsWith(kSummary240.section(u'\n', 0, 0)),
                 qPrintable(m_err->Text()));
    QVERIFY2(planned.contains(",planned\r\n"), qPrintable(planned.left(200)));
    QVERIFY(!planned.contains(",written\r\n"));

    const QString run = m_dir->filePath("run.csv");
    QCOMPARE(Run(Args("--yes --manifest " + run + ' ' + arguments)), int(kExitDone));
    const QStringList plannedRows = planned.replace(",planned\r\n", ",written\r\n").split("\r\n");
    const QStringList runRows = QString::fromUtf8(ReadAll(run)).split("\r\n");
    QCOMPARE(plannedRows.size(), runRows.size());
    // A BMP frame's bytes exactly; an encoded one's at most the estimate's bound.
    const bool encoded = arguments.contains("--format jpeg");
    for (qsizetype i = 0; i < runRows.size(); ++i) {
        const QStringList p = plannedRows[i].split(u','), r = runRows[i].split(u',');
        if (!encoded || p.size() < 4 || r.size() < 4) {
            QCOMPARE(plannedRows[i], runRows[i]);
            continue;
        }
        QCOMPARE(QStringList({p[0], p[1], p[3]}), QStringList({r[0], r[1], r[3]}));
        QVERIFY2(p[2].toLongLong() >= r[2].toLongLong(), qPrintable(p[2] + " < " + r[2]));
    }
}

QTEST_MAIN(tst_CommandLine)
#include "tst_command_line.moc"
