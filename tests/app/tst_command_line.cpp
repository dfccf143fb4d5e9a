/*
 * Drives the command line inside the test process through RunCommandLine, with temporary files as
 * its streams and lambdas supplying the program folder, the free space and today's date. init()
 * rebuilds that context before every data row, so a test only changes the part it is about and
 * then calls Run(). Two tests go further: one presses the button of the real window and compares
 * both trees, the other starts the built program as a process of its own.
 */
#include <signal.h>
#include <unistd.h>

#include <QDateEdit>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <thread>

#include "box_answerer.h"
#include "command_line.h"
#include "font_faces.h"
#include "look.h"
#include "main_window.h"
#include "test_support.h"

namespace {

// Counted in KB: 10 * 1024 * 1024 KB is the 10GB that the summaries print, and it fits a 32-bit
// integer.
constexpr std::int32_t kTenGiB = 10 * 1024 * 1024;
// A BMP's 54 bytes of headers, then three bytes a pixel. A row is 960 bytes, already a multiple of
// four, so no padding is added: 54 + 230,400 = 230,454 bytes.
constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

// A stream the run writes to, read back as text.
class Capture {
public:
    // tmpfile() opens for both writing and reading and removes the file when it is closed, so one
    // FILE* serves the run and the test.
    Capture() : m_file(std::tmpfile()) {}
    ~Capture() { std::fclose(m_file); }
    FILE* File() const { return m_file; }
    QString Text() const {
        // C requires a flush or a reposition between writing and reading the same stream. Reading
        // starts again from the top on each call, so Text() can be called repeatedly and returns
        // everything so far.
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

// The program's name goes first, as in argv. An empty line gives that name alone, and because the
// split is at spaces no single argument can contain one.
QStringList Args(const QString& line) {
    return QStringList{"dayframes"} + line.split(u' ', Qt::SkipEmptyParts);
}

// 230,454 bytes are 225.05 KB, shown rounded up as 226KB; 240 such frames come to 52.7 MB, shown
// rounded down as 52MB.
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
    void runMatchesTheWindowsRun();
    void estimateOnlyPrintsTheSummary();
    void answersAtTheTerminal_data();
    void answersAtTheTerminal();
    void progressLineOnlyOnATerminal();
    void interruptLeavesOnlyWholeFrames();
    void theProgram_data();
    void theProgram();

private:
    int Run(const QStringList& arguments);
    QString Root() const { return m_dir->filePath("program"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Capture> m_in, m_out, m_err;
    CommandLineContext m_context;
    // What the free space lambda answers, in KB; a test may lower it after init() and before
    // Run().
    std::int32_t m_freeKB = kTenGiB;
    // The folder whose free space the run last asked about, so tests can check that the right disk
    // was measured.
    QString m_measured;
};

void tst_CommandLine::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("dayframes"));
    RegisterFaceSubstitutions();
    SetUpLook(*qApp);
}

// Qt Test calls this before each row as well as each test, so files, captured text and a lowered
// m_freeKB do not leak into the next one.
void tst_CommandLine::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkdir("program"));
    m_in = std::make_unique<Capture>();
    m_out = std::make_unique<Capture>();
    m_err = std::make_unique<Capture>();
    m_freeKB = kTenGiB;
    // Both terminal flags start out false; a test that needs a terminal sets the one it is about.
    m_context.streams = {m_in->File(), m_out->File(), m_err->File(), false, false};
    // Folders are handed over with a trailing slash. The lambda keeps its own copy of the string,
    // because this local is gone by the time the run calls it.
    const std::string root = Root().toStdString() + '/';
    m_context.programFolder = [root] { return root; };
    // Captures this rather than a value, so the answer is m_freeKB as it stands when the run asks.
    m_context.freeSpaceKB = [this](const std::string& measured, const std::string&) {
        m_measured = QString::fromStdString(measured);
        return m_freeKB;
    };
    m_context.locale = QLocale(QLocale::Japanese, QLocale::Japan);
    // A fixed day keeps the default folder names predictable: 2024-03-15 becomes 240315.
    m_context.today = [] { return QDate(2024, 3, 15); };
}

int tst_CommandLine::Run(const QStringList& arguments) { return RunCommandLine(arguments, m_context); }

void tst_CommandLine::badInputWritesNothing_data() {
    QTest::addColumn<QString>("arguments");  // "@" stands for the test's folder
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");  // standard error's last line
    // Rows for wrong usage share one exit status, so only the tag, the arguments and the message
    // differ.
    const auto usage = [](const char* tag, const char* arguments, const char* message) {
        QTest::newRow(tag) << arguments << int(kExitUsage) << QString::fromUtf8(message);
    };
    usage("start hour too late", "--start 23", "dayframes: --start: '23' is not an hour from 0 to 22");
    usage("start hour not a number", "--start x", "dayframes: --start: 'x' is not an hour from 0 to 22");
    usage("end hour 0", "--end 0", "dayframes: --end: '0' is not an hour from 1 to 23");
    usage("end hour 24", "--end 24", "dayframes: --end: '24' is not an hour from 1 to 23");
    usage("interval 0", "--interval 0", "dayframes: --interval: '0' is not a number of seconds from 1 to 15");
    usage("interval 16", "--interval 16", "dayframes: --interval: '16' is not a number of seconds from 1 to 15");
    usage("size", "--size 800x600", "dayframes: --size: '800x600' is not 320x240 or 640x480");
    usage("depth", "--depth 16", "dayframes: --depth: '16' is not 24 or 32");
    usage("no such day", "--date 2023-02-29", "dayframes: --date: '2023-02-29' is not a date of the form YYYY-MM-DD");
    usage("not ISO", "--date 15/03/2024", "dayframes: --date: '15/03/2024' is not a date of the form YYYY-MM-DD");
    usage("unknown option", "--frobnicate", "dayframes: Unknown option 'frobnicate'. (see --help)");
    usage("value missing", "--date", "dayframes: Missing value after '--date'. (see --help)");
    usage("stray argument", "--yes now", "dayframes: unexpected argument 'now' (see --help)");
    usage("output is a file", "--output @/file", "dayframes: --output: '@/file' is not a folder");
    // The path runs through a regular file, so creating the folder fails with the system's "Not a
    // directory", which the message has to pass on.
    usage("output under a file", "--output @/file/frames",
          "dayframes: --output: '@/file/frames' cannot be created (Not a directory)");
    // --yes is given here and in the next row, so the refusal cannot come from an unanswered
    // question.
    QTest::newRow("end not after start") << "--start 5 --end 5 --yes" << int(kExitRefused)
                                         << "dayframes: そんなアホな時間設定があるかい";
    // The test sets 1,000,000 KB free for this row: divided by 1024 that is 976.56, shown rounded
    // down as 976MB.
    QTest::newRow("not enough room") << "--yes --end 2 --size 640x480 --depth 32"
                                     << int(kExitRefused) << "ハードディスクの残:976MB";
    QTest::newRow("nobody to answer") << "" << int(kExitRefused)
                                      << "dayframes: standard input is not a terminal, so nobody "
                                         "can answer; give --yes to run without asking";
}

// A clear line on standard error naming what was wrong; not a folder or file is made.
void tst_CommandLine::badInputWritesNothing() {
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    // Made before the run, because the two --output rows need a regular file in the way. It is
    // also the one file that may exist afterwards.
    QVERIFY(WriteAll(m_dir->filePath("file"), QByteArray()));
    if (QTest::currentDataTag() == QLatin1String("not enough room")) m_freeKB = 1000000;
    const QStringList args = Args(QString(arguments).replace(u'@', m_dir->path()));

    QCOMPARE(Run(args), status);
    const QStringList lines = m_err->Text().split(u'\n', Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    QCOMPARE(lines.last(), QString(message).replace(u'@', m_dir->path()));
    QCOMPARE(m_out->Text(), QString());
    QCOMPARE(FilesUnder(m_dir->path()), QStringList{"file"});
    // This listing includes folders, so even an empty one left in the program folder fails the
    // test.
    QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// The same settings from the command line and from the window give the same tree, byte for byte.
void tst_CommandLine::runMatchesTheWindowsRun() {
    const QString cli = m_dir->filePath("cli/frames");  // made by the run
    QCOMPARE(Run(Args("--date 2024-03-16 --start 8 --end 10 --interval 15 --size 320x240 "
                      "--depth 24 --yes --output " + cli)),
             int(kExitDone));
    // Neither cli nor cli/frames exists when the space is asked for, so the nearest parent that
    // does exist is measured.
    QCOMPARE(m_measured, m_dir->path());  // the disk of the folder it made
    // With --yes the question and summary still go to standard error, but without the [Y/n]
    // prompt. The 480 frames of 230,454 bytes are 105.5 MB, shown as 105MB.
    QCOMPARE(m_err->Text(),
             QStringLiteral("本当にやる?\n320X240の24bit画像:1枚あたり226KB\n480枚の合計サイズ:"
                            "105MB\n\nハードディスクの残:10GB\n"));
    QVERIFY2(QRegularExpression("^\\d+:\\d\\d:\\d\\d - \\d+:\\d\\d:\\d\\d\\n$")
                 .match(m_out->Text())
                 .hasMatch(),
             qPrintable(m_out->Text()));

    const QString windowRoot = m_dir->filePath("window");
    QVERIFY(QDir().mkpath(windowRoot));
    const std::string root = windowRoot.toStdString() + '/';
    // The window gets the same free space and locale as the command line, but a root of its own so
    // the two trees stay apart.
    TForm1 window({[root] { return root; },
                   [](const std::string&, const std::string&) { return kTenGiB; },
                   m_context.locale, CaptionFont(96, m_context.locale)});
    window.show();
    // Only the hours and the date are set. The window's own defaults must match the interval, size
    // and depth given above, or the trees would differ.
    window.findChild<QLabel*>("Label0")->setText("08");
    window.findChild<QLabel*>("Label1")->setText("10");
    window.findChild<QDateEdit*>("DTP0")->setDate(QDate(2024, 3, 16));
    // Has to exist before the click: the boxes open while the click is still being handled, and
    // they need answers for it to return.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    QTest::mouseClick(window.findChild<QPushButton*>("Btn1"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 2);

    const QStringList files = FilesUnder(cli);
    // Two hours of 3600 / 15 = 240 frames each.
    QCOMPARE(files.size(), 480);
    QCOMPARE(files.first(), QStringLiteral("240316/24031608/240316080000.bmp"));
    QCOMPARE(FilesUnder(windowRoot), files);
    for (const QString& f : files) {
        // Reports the path of the first differing file rather than dumping image bytes.
        if (ReadAll(cli + '/' + f) != ReadAll(windowRoot + '/' + f))
            QFAIL(qPrintable("differs: " + f));
    }
}

// An estimate needs no --yes and asks nothing. Its summary is the result, so it goes to standard
// output, whereas a run prints it to standard error as part of the question.
void tst_CommandLine::estimateOnlyPrintsTheSummary() {
    QCOMPARE(Run(Args("--estimate")), int(kExitDone));
    QCOMPARE(m_out->Text(), kSummary240 + '\n');
    QCOMPARE(m_err->Text(), QString());
    QCOMPARE(QDir(Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(m_measured, Root());
}

void tst_CommandLine::answersAtTheTerminal_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("status");
    QTest::newRow("Enter: yes, the default") << QByteArray("\n") << int(kExitDone);
    QTest::newRow("y") << QByteArray("y\n") << int(kExitDone);
    QTest::newRow("n") << QByteArray("n\n") << int(kExitRefused);
    // Input that ends without a line is a refusal, unlike an empty line, which takes the default
    // yes.
    QTest::newRow("end of input") << QByteArray() << int(kExitRefused);
}

void tst_CommandLine::answersAtTheTerminal() {
    QFETCH(QByteArray, typed);
    QFETCH(int, status);
    std::fwrite(typed.constData(), 1, std::size_t(typed.size()), m_in->File());
    // Back to the start so the run reads what was typed; without this it would begin at the end of
    // the file and find no answer.
    std::rewind(m_in->File());
    m_context.streams.inIsTerminal = true;
    QCOMPARE(Run(Args("--end 1")), status);
    QVERIFY(m_err->Text().startsWith("本当にやる?\n" + kSummary240 + "\n[Y/n] "));
    // --end 1 covers a single hour, 240 frames at the default interval; a refusal leaves none.
    QCOMPARE(FilesUnder(Root()).size(), status == kExitDone ? 240 : 0);
}

void tst_CommandLine::progressLineOnlyOnATerminal() {
    // Only standard error is made a terminal. Standard input is not one, so --yes is needed to get
    // past the question.
    m_context.streams.errIsTerminal = true;
    QCOMPARE(Run(Args("--yes")), int(kExitDone));
    const QString err = m_err->Text();
    QVERIFY2(err.contains(QRegularExpression("\\r\\d+/240 frames  \\d+%  \\d+ frames/s")),
             qPrintable(err));
    // The carriage return moves to the first column and the escape sequence erases from there to
    // the end of the line, leaving no leftover progress text.
    QVERIFY2(err.endsWith("\r\x1b[K"), qPrintable(err));  // the line is cleared at the end
}

// Ctrl+C ends the run after the frame being written: no completion line, every file whole.
void tst_CommandLine::interruptLeavesOnlyWholeFrames() {
    const QString hour = Root() + "/240315/24031500";
    // Shared by both threads: it lets the presser give up if the run ends before 20 frames appear.
    std::atomic<bool> stop = false;
    std::thread presser([&] {
        while (!stop && QDir(hour).entryList(QDir::Files).size() < 20) usleep(200);
        // Looked at again because the loop also ends when the run is over, and a SIGINT sent then
        // could end the test program itself.
        if (!stop) kill(getpid(), SIGINT);
    });
    // 10,800 frames: the run is still going when the key is pressed, however slow the machine.
    const int status = Run(Args("--yes --interval 1 --end 3"));
    // Must be set before join(), or a run that failed early would leave the presser polling
    // forever.
    stop = true;
    presser.join();

    QCOMPARE(status, int(kExitInterrupted));
    QCOMPARE(m_out->Text(), QString());
    QVERIFY(m_err->Text().endsWith("dayframes: interrupted; the frames written so far stay\n"));
    const QStringList files = FilesUnder(Root());
    // At least 20, since the signal waits for that many, and fewer than the 3 * 3600 of a full
    // run, which proves it was cut short.
    QVERIFY2(files.size() >= 20 && files.size() < 10800, qPrintable(QString::number(files.size())));
    // A frame cut off in mid-write would be shorter than the fixed size.
    for (const QString& f : files) QCOMPARE(QFileInfo(Root() + '/' + f).size(), kFrameBytes);
}

void tst_CommandLine::theProgram_data() {
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("output");  // a line of standard output or error
    QTest::newRow("help") << "--help" << int(kExitDone) << "  3    refused: the hours, the free "
                                                           "space, or the confirmation declined or "
                                                           "not possible";
    QTest::newRow("version") << "--version" << int(kExitDone) << "dayframes 1.0";
    QTest::newRow("unknown option") << "-x" << int(kExitUsage)
                                    << "dayframes: Unknown option 'x'. (see --help)";
    // Disk or no disk, a run nobody can confirm is refused.
    QTest::newRow("no terminal") << "--output @" << int(kExitRefused) << "";
}

// The installed program itself, with no display: options reach the run, not Qt.
void tst_CommandLine::theProgram() {
    QFETCH(QString, arguments);
    QFETCH(int, status);
    QFETCH(QString, output);
    QTemporaryDir program;
    QVERIFY(program.isValid());
    // The program runs from a copy in a folder of its own, so anything it wrote beside itself
    // would show up in the last check.
    const QString binary = program.filePath("dayframes");
    QVERIFY(QFile::copy(DAYFRAMES_BINARY, binary));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    process.setProcessEnvironment(env);
    // QProcess connects standard input to a pipe, not a terminal, which is what makes the row
    // without --yes a refusal.
    process.start(binary, QString(arguments).replace(u'@', m_dir->path()).split(u' '));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), status);
    // Help and version text and the error messages may come on different streams, so both are
    // searched together.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput() +
                                                     process.readAllStandardError())
                                  .split(u'\n');
    // An empty expectation skips the text check: for that row the message depends on the machine's
    // free space, and only the status is fixed.
    if (!output.isEmpty()) QVERIFY2(lines.contains(output), qPrintable(lines.join(u'\n')));
    QCOMPARE(FilesUnder(m_dir->path()), QStringList());
    QCOMPARE(FilesUnder(program.path()), QStringList{"dayframes"});
}

QTEST_MAIN(tst_CommandLine)
#include "tst_command_line.moc"
