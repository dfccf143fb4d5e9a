// Frames per second of a run as a user gets it, against the ceiling of a bare loop that writes
// the same tree of files of the same size (open, one write, close), in the same process.
//
// Four cases, each on a fresh tree and then as a rerun over the tree it has just written:
//   run           RunFrames with a view that shows nothing
//   window run    RunFrames with the window's own view: a real QProgressBar on a shown window
//   command line  the program's options, with --yes, standard error not a terminal
//   bare loop     the same files, no painting, no names but the path
// Before each timed case the file system is synced (untimed): a rerun then meets its tree on
// disk, as a user's rerun does. The order of the cases alternates between rounds; the figures
// are medians over the rounds, the ratios medians of the ratios paired within a round.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "bmp_file.h"
#include "command_line.h"
#include "font_faces.h"
#include "frame_format.h"
#include "output_names.h"
#include "qt_ui.h"
#include "run.h"

namespace {

class SilentView : public RunView {
public:
    QTime CurrentTime() override { return QTime::currentTime(); }
    void SetBusyCursor() override {}
    void RestoreCursor() override {}
    void SetProgressMinimum(int) override {}
    void SetProgressMaximum(int) override {}
    void SetProgressPosition(int) override {}
    void ShowProgress() override {}
    void HideProgress() override {}
    void StepProgress() override {}
    void ShowMessage(const QString&, const QString&) override {}
};

// The window's view, but the completion box is not waited for: nobody is there to close it.
class WindowView : public QtRunView {
public:
    using QtRunView::QtRunView;
    void ShowMessage(const QString&, const QString&) override {}
};

struct Bench {
    RunSettings settings;
    std::int32_t count = 0;
    std::size_t fileSize = 0;
    QFont font;
    QWidget* window = nullptr;
    QProgressBar* bar = nullptr;
};

double Timed(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e9;
}

void Run(const Bench& b, const std::string& root, RunView& view) {
    RunFrames(b.settings, b.count, view, {[&] { return root; }, QLocale::c(), b.font});
}

void Bare(const Bench& b, const std::string& root) {
    static const std::vector<char> bytes(b.fileSize, '\x7f');
    OutputNames names(root, b.settings.RunDate);
    mkdir(names.DateFolder().c_str(), 0777);
    int lastHour = -1;
    EnumerateFrameStamps(b.settings, [&](const FrameStamp& stamp) {
        names.SetStamp(stamp);
        if (stamp.hour != lastHour) {
            mkdir(names.HourFolder().c_str(), 0777);
            lastHour = stamp.hour;
        }
        const int fd =
            open(names.FramePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
            std::perror(names.FramePath().c_str());
            std::exit(1);
        }
        close(fd);
    });
}

// The program's own command line, in process: options, estimate, the terminal's view.
void CommandLine(const Bench& b, const std::string& root) {
    const RunSettings& s = b.settings;
    CommandLineContext context = SystemCommandLineContext();
    static FILE* const quiet = std::fopen("/dev/null", "w");
    context.streams = {stdin, quiet, quiet, false, false};
    const QStringList arguments = {
        "dayframes",
        "--yes",
        "--output",
        QString::fromStdString(root),
        "--date",
        s.RunDate.toString(Qt::ISODate),
        "--start",
        QString::number(s.StartHour),
        "--end",
        QString::number(s.EndHour),
        "--interval",
        QString::number(s.IntervalSeconds),
        "--size",
        s.FrameSize == FrameSizeChoice::Size320x240 ? "320x240" : "640x480",
        "--depth",
        s.ColourDepth == ColourDepthChoice::Bits24 ? "24" : "32",
    };
    if (RunCommandLine(arguments, context) != kExitDone) {
        std::fprintf(stderr, "The command line run did not finish.\n");
        std::exit(1);
    }
}

void RunCase(const Bench& b, const std::string& name, const std::string& root) {
    if (name == "command line") {
        CommandLine(b, root);
    } else if (name == "bare loop") {
        Bare(b, root);
    } else if (name == "window run") {
        WindowView view(b.window, b.bar);
        Run(b, root, view);
    } else {
        SilentView view;
        Run(b, root, view);
    }
}

void Settle(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    RegisterFaceSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Frames per second of a run, silent and with the window's view, against a bare write "
        "loop of the same files; each on a fresh tree and as a rerun.");
    parser.addHelpOption();
    const QCommandLineOption date("date", "Run date (default: today).", "YYYY-MM-DD");
    const QCommandLineOption start("start", "Start hour (default 0).", "H", "0");
    const QCommandLineOption end("end", "End hour, exclusive (default 1).", "H", "1");
    const QCommandLineOption interval("interval", "Seconds between frames, 1..15 (default 1).", "S",
                                      "1");
    const QCommandLineOption size("size", "320x240 or 640x480 (default 320x240).", "WxH",
                                  "320x240");
    const QCommandLineOption depth("depth", "24 or 32 (default 24).", "BITS", "24");
    const QCommandLineOption rounds("rounds", "Rounds, the order alternating (default 5).", "N",
                                    "5");
    const QCommandLineOption keep(
        "keep", "Also write one window run's tree into DIR (timed), and leave it there.", "DIR");
    parser.addOptions({date, start, end, interval, size, depth, rounds, keep});
    parser.process(app);

    Bench b;
    RunSettings& settings = b.settings;
    settings.RunDate = parser.isSet(date) ? QDate::fromString(parser.value(date), Qt::ISODate)
                                          : QDate::currentDate();
    settings.StartHour = std::uint8_t(parser.value(start).toUInt());
    settings.EndHour = std::uint8_t(parser.value(end).toUInt());
    settings.IntervalSeconds = std::uint8_t(parser.value(interval).toUInt());
    settings.FrameSize = parser.value(size) == "640x480" ? FrameSizeChoice::Size640x480
                                                         : FrameSizeChoice::Size320x240;
    settings.ColourDepth =
        parser.value(depth) == "32" ? ColourDepthChoice::Bits32 : ColourDepthChoice::Bits24;
    if (!settings.RunDate.isValid() || settings.IntervalSeconds < 1 ||
        settings.IntervalSeconds > 15 || settings.EndHour > 23 ||
        settings.EndHour <= settings.StartHour ||
        (parser.value(size) != "320x240" && parser.value(size) != "640x480") ||
        (parser.value(depth) != "24" && parser.value(depth) != "32")) {
        std::fprintf(stderr, "Settings out of range; see --help.\n");
        return 2;
    }

    b.count = CountFrames(settings);
    const FrameFormat& format = FrameFormatOf(settings);
    b.fileSize = sizeof(BmpHeader) + BmpStride(format.width, format.bitsPerPixel) * format.height;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ppi =
        screen ? ScreenPpi(screen->logicalDotsPerInchY(), screen->devicePixelRatio()) : 96;
    b.font = CaptionFont(ppi, QLocale::system());

    // The window's progress bar, as the window has it: shown, on a shown window.
    QWidget window;
    window.resize(247, 280);
    QProgressBar bar(&window);
    bar.setGeometry(40, 48, 150, 16);
    bar.setTextVisible(false);
    bar.hide();
    window.show();
    b.window = &window;
    b.bar = &bar;

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "No temporary folder.\n");
        return 1;
    }
    const std::string base = scratch.path().toStdString();
    const std::vector<std::string> cases = {"run", "window run", "command line", "bare loop"};
    std::map<std::string, std::vector<double>> seconds;  // "<case> fresh" / "<case> rerun"
    const int n = std::max(1, parser.value(rounds).toInt());
    for (int round = 0; round < n; ++round) {
        std::vector<std::string> order = cases;
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        for (const std::string& name : order) {
            std::string root = base + '/' + name + '/';
            std::replace(root.begin(), root.end(), ' ', '_');
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
            // Untimed: the disk settles first, so a rerun meets its tree on disk, as a user's
            // rerun does, and no case pays for the writeback of the one before.
            Settle(base);
            seconds[name + " fresh"].push_back(Timed([&] { RunCase(b, name, root); }));
            Settle(base);
            seconds[name + " rerun"].push_back(Timed([&] { RunCase(b, name, root); }));
        }
    }
    if (parser.isSet(keep)) {
        const std::string kept =
            std::filesystem::absolute(parser.value(keep).toStdString()).string() + '/';
        std::filesystem::create_directories(kept);
        const double s = Timed([&] { RunCase(b, "window run", kept); });
        std::printf("kept a window run's tree in %s (%.0f frames/s)\n", kept.c_str(), b.count / s);
    }
    std::filesystem::remove_all(base);

    std::printf("%d frames of %zu bytes, %d rounds, medians\n", b.count, b.fileSize, n);
    for (const char* tree : {"fresh", "rerun"}) {
        for (const std::string& name : cases) {
            const double s = Median(seconds[name + ' ' + tree]);
            std::printf("%-19s %9.0f frames/s %8.1f MB/s\n", (name + ' ' + tree).c_str(),
                        b.count / s, b.count * double(b.fileSize) / s / 1e6);
        }
    }
    const auto ratio = [&](const std::string& a, const std::string& over, const char* tree) {
        std::vector<double> r;
        const auto& x = seconds[a + ' ' + tree];
        const auto& y = seconds[over + ' ' + tree];
        for (std::size_t i = 0; i < x.size(); ++i) r.push_back(y[i] / x[i]);
        return Median(r);
    };
    for (const char* tree : {"fresh", "rerun"}) {
        std::printf("window run / bare loop %s: %.3f\n", tree,
                    ratio("window run", "bare loop", tree));
        std::printf("run / bare loop %s: %.3f\n", tree, ratio("run", "bare loop", tree));
        std::printf("window run / run %s: %.3f\n", tree, ratio("window run", "run", tree));
        std::printf("command line / run %s: %.3f\n", tree, ratio("command line", "run", tree));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
