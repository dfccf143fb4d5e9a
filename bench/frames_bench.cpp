// Frames per second of a run as a user gets it, against the ceiling of a bare loop that writes
// the same tree of files of the same size (open, one write, close), in the same process.
//
// Thirteen cases, each on a fresh tree and then as a rerun over the tree it has just written:
//   run           RunFrames with a view that shows nothing
//   mtime=stamp   the run, each frame's file time set to its stamp
//   manifest      the run, with a manifest row for each frame, to a file beside the tree
//   bmp 4 jobs    the run on four writers, each on a quarter of an hour at a time
//   jpeg, png     the run with --format=jpeg or png, encoded on the default number of threads
//   ffmpeg mjpeg, ffmpeg png
//                 ffmpeg writing as many frames of the same size, red with a black 8-px grid,
//                 through image2 (-c:v mjpeg -q:v 2, -c:v png); left out when it is not there
//   window run    RunFrames with the window's own view: its own progress bar, on the shown window
//   command line  the program's options, with --yes, standard error not a terminal
//   two days      the run over two dates at once (--days 2), frames counted over both
//   bare loop     the same files, no painting, no names but the path, truncated in place
//   plain order   the bare loop, but an old file is deleted before its frame is created
// Before each timed case the file system is synced (untimed): a rerun then meets its tree on
// disk, as a user's rerun does. The order of the cases alternates between rounds; the figures
// are medians over the rounds, the ratios medians of the ratios paired within a round.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "command_line.h"
#include "font_faces.h"
#include "frame_format.h"
#include "encode_pool.h"
#include "main_window.h"
#include "manifest.h"
#include "options.h"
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

std::vector<std::string> kCases = {"run",        "mtime=stamp", "manifest",     "bmp 4 jobs",
                                   "jpeg",       "png",         "ffmpeg mjpeg", "ffmpeg png",
                                   "window run", "command line", "two days",    "bare loop",
                                   "plain order"};

bool HaveFfmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// ffmpeg's image2 writing the run's number of frames of its size into `root`.
void Ffmpeg(const Bench& b, const std::string& root, const char* codec) {
    const FrameFormat& format = FrameFormatOf(b.settings);
    const std::string png = std::string(codec) == "png" ? "png" : "jpg";
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=" + std::to_string(format.width) + "x" +
        std::to_string(format.height) + ":r=25,drawgrid=w=8:h=8:t=1:c=black' -frames:v " +
        std::to_string(b.count) + " -c:v " + codec + (png == "jpg" ? " -q:v 2" : "") +
        " -f image2 '" + root + "%06d." + png + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
}

int DaysOf(const std::string& name) { return name == "two days" ? 2 : 1; }

double Timed(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return timer.nsecsElapsed() / 1e9;
}

void Run(const Bench& b, const std::string& root, RunView& view, int days = 1,
         const std::function<void(RunOptions&)>& more = {}) {
    RunOptions options;
    options.outputRoot = [&] { return root; };
    options.locale = QLocale::c();
    options.captionFont = b.font;
    options.days = days;
    if (more) more(options);
    RunFrames(b.settings, view, options);
}

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Bare(const Bench& b, const std::string& root, bool deleteFirst) {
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
        if (deleteFirst) unlink(names.FramePath().c_str());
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
    context.streams.in = stdin;
    context.streams.out = quiet;
    context.streams.err = quiet;
    context.streams.inIsTerminal = context.streams.errIsTerminal = false;
    const std::vector<std::string> arguments = {
        "dayframes",  "--yes",
        "--output",   root,
        "--date",     s.RunDate.toString(Qt::ISODate).toStdString(),
        "--start",    std::to_string(s.StartHour),
        "--end",      std::to_string(s.EndHour),
        "--interval", std::to_string(s.IntervalSeconds),
        "--size",     s.FrameSize == FrameSizeChoice::Size320x240 ? "320x240" : "640x480",
        "--depth",    s.ColourDepth == ColourDepthChoice::Bits24 ? "24" : "32",
    };
    if (RunCommandLine(arguments, context) != kExitDone) {
        std::fprintf(stderr, "The command line run did not finish.\n");
        std::exit(1);
    }
}

void RunCase(const Bench& b, const std::string& name, const std::string& root) {
    if (name == "command line") {
        CommandLine(b, root);
    } else if (name == "bare loop" || name == "plain order") {
        Bare(b, root, name == "plain order");
    } else if (name == "ffmpeg mjpeg" || name == "ffmpeg png") {
        Ffmpeg(b, root, name == "ffmpeg png" ? "png" : "mjpeg");
    } else if (name == "jpeg" || name == "png") {
        SilentView view;
        Run(b, root, view, 1, [&](RunOptions& o) {
            o.fileFormat = name == "jpeg" ? FrameFileFormat::Jpeg : FrameFileFormat::Png;
            o.jobs = DefaultJobs();
        });
    } else if (name == "bmp 4 jobs") {
        SilentView view;
        Run(b, root, view, 1, [](RunOptions& o) { o.jobs = 4; });
    } else if (name == "mtime=stamp") {
        SilentView view;
        Run(b, root, view, 1, [](RunOptions& o) { o.fileTimes = FileTimes::Stamp; });
    } else if (name == "manifest") {
        const std::string path = root.substr(0, root.size() - 1) + ".csv";
        FILE* file = std::fopen(path.c_str(), "w");
        Manifest manifest(file, QString::fromStdString(path), SteadyMs);
        SilentView view;
        Run(b, root, view, 1, [&](RunOptions& o) { o.manifest = &manifest; });
        std::fclose(file);
    } else if (name == "window run") {
        WindowView view(b.window, b.bar);
        Run(b, root, view);
    } else {
        SilentView view;
        Run(b, root, view, DaysOf(name));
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

struct BenchOptions {
    CommandOptions run;
    int rounds = 5;
    std::string keep;
    std::string cases;
    bool help = false;
};

// The run's options through the program's own rows, and the benchmark's own.
std::vector<OptionRow<BenchOptions>> BenchRows() {
    std::vector<OptionRow<BenchOptions>> rows;
    for (const char* name : {"date", "start", "end", "interval", "size", "depth"})
        rows.push_back(RowFor(name, &BenchOptions::run));
    rows[3].help = QStringLiteral("seconds between frames, 1 to 15 (default 1 here)");
    const SettingRange& end = kSettingRanges[kEndHourNumber];
    rows[2].help = QStringLiteral("hour to stop before, %1 to %2 (default %3)")
                       .arg(end.lower)
                       .arg(end.scriptUpper)
                       .arg(end.initial);
    rows.push_back({"rounds", 0, "N", QStringLiteral("rounds, the order alternating (default 5)"),
                    [](BenchOptions& o, const std::string& v) {
                        o.rounds = NumberOption(v, "rounds", 1, 999, "number of rounds");
                    }});
    rows.push_back({"cases", 0, "LIST",
                    QStringLiteral("only these cases, by their names, comma-separated"),
                    [](BenchOptions& o, const std::string& v) { o.cases = v; }});
    rows.push_back({"keep", 0, "DIR",
                    QStringLiteral("also write one window run's tree into DIR (timed),\nand "
                                   "leave it there"),
                    [](BenchOptions& o, const std::string& v) { o.keep = v; }});
    rows.push_back({"help", 'h', nullptr, QStringLiteral("show this help"),
                    [](BenchOptions& o, const std::string&) { o.help = true; }});
    return rows;
}

// The settings from the options; a usage error ends the program, as the program's own do.
BenchOptions ParseBench(const std::vector<std::string>& arguments) {
    const std::vector<OptionRow<BenchOptions>> rows = BenchRows();
    BenchOptions options;
    options.run.settings.RunDate = QDate::currentDate();
    options.run.settings.IntervalSeconds = 1;  // 3,600 frames an hour
    try {
        ApplyOptions(rows, arguments, options);
        if (!(options.run.settings.EndHour > options.run.settings.StartHour))
            throw UsageError{QStringLiteral("the end hour must come after the start hour")};
    } catch (const UsageError& e) {
        std::fprintf(stderr, "frames_bench: %s\nTry 'frames_bench --help' for more information.\n",
                     qPrintable(e.text));
        std::exit(2);
    }
    if (options.help) {
        std::printf(
            "Usage: frames_bench [OPTION]...\n"
            "Frames per second of a run, silent and with the window's view, against a "
            "bare\nwrite loop of the same files; each on a fresh tree and as a rerun.\n\n%s",
            qPrintable(OptionsHelp(rows)));
        std::exit(0);
    }
    return options;
}

// "<case> fresh" / "<case> rerun" -> the seconds of each round. Each case gets a fresh tree,
// then reruns over it; the order of the cases alternates between rounds.
std::map<std::string, std::vector<double>> RunRounds(const Bench& b, const std::string& base,
                                                     int rounds) {
    std::map<std::string, std::vector<double>> seconds;
    for (int round = 0; round < rounds; ++round) {
        std::vector<std::string> order = kCases;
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
    return seconds;
}

void Report(const Bench& b, std::map<std::string, std::vector<double>>& seconds, int rounds) {
    std::printf("%d frames of %zu bytes, %d rounds, medians\n", b.count, b.fileSize, rounds);
    for (const char* tree : {"fresh", "rerun"}) {
        for (const std::string& name : kCases) {
            const double frames = double(b.count) * DaysOf(name);
            const double s = Median(seconds[name + ' ' + tree]);
            std::printf("%-19s %9.0f frames/s %8.1f MB/s\n", (name + ' ' + tree).c_str(),
                        frames / s, frames * double(b.fileSize) / s / 1e6);
        }
    }
    // Frames per second of `a` over those of `over`, paired within each round.
    const auto ratio = [&](const std::string& a, const std::string& over, const char* tree) {
        std::vector<double> r;
        const auto& x = seconds[a + ' ' + tree];
        const auto& y = seconds[over + ' ' + tree];
        for (std::size_t i = 0; i < x.size(); ++i)
            r.push_back(y[i] * DaysOf(a) / x[i] / DaysOf(over));
        return Median(r);
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"window run", "bare loop"}, {"run", "bare loop"},    {"run", "plain order"},
        {"window run", "run"},       {"command line", "run"}, {"two days", "run"},
        {"mtime=stamp", "run"},      {"manifest", "run"},     {"bmp 4 jobs", "run"},
        {"jpeg", "ffmpeg mjpeg"},    {"png", "ffmpeg png"},
    };
    for (const char* tree : {"fresh", "rerun"}) {
        for (const auto& [a, over] : pairs)
            if (seconds.count(a + std::string(" ") + tree) && seconds.count(over + std::string(" ") + tree))
                std::printf("%s / %s %s: %.3f\n", a, over, tree, ratio(a, over, tree));
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld KiB\n", usage.ru_maxrss);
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
    const BenchOptions options = ParseBench(std::vector<std::string>(argv, argv + argc));
    Bench b;
    b.settings = options.run.settings;
    b.count = CountFrames(b.settings);
    const FrameFormat& format = FrameFormatOf(b.settings);
    b.fileSize = sizeof(BmpHeader) + BmpStride(format.width, format.bitsPerPixel) * format.height;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ppi =
        screen ? ScreenPpi(screen->logicalDotsPerInchY(), screen->devicePixelRatio()) : kLayoutPpi;
    b.font = CaptionFont(ppi, QLocale::system());

    // The window itself, shown, for its own progress bar.
    MainWindow window({[] { return std::string("/nonexistent/"); },
                   [](const std::string&, const std::string&) { return 0; }, QLocale::c(), b.font});
    window.show();
    b.window = &window;
    b.bar = window.findChild<QProgressBar*>(QStringLiteral("PB0"));

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "No temporary folder.\n");
        return 1;
    }
    const std::string base = scratch.path().toStdString();
    if (!HaveFfmpeg()) {
        std::printf("no ffmpeg (bash tools/setup.sh bench installs it): its cases left out\n");
        std::erase_if(kCases, [](const std::string& c) { return c.starts_with("ffmpeg"); });
    }
    if (!options.cases.empty()) {
        const std::string wanted = ',' + options.cases + ',';
        std::erase_if(kCases, [&](const std::string& c) {
            return wanted.find(',' + c + ',') == std::string::npos;
        });
    }
    auto seconds = RunRounds(b, base, options.rounds);
    if (!options.keep.empty()) {
        const std::string kept = std::filesystem::absolute(options.keep).string() + '/';
        std::filesystem::create_directories(kept);
        const double s = Timed([&] { RunCase(b, "window run", kept); });
        std::printf("kept a window run's tree in %s (%.0f frames/s)\n", kept.c_str(), b.count / s);
    }
    std::filesystem::remove_all(base);
    Report(b, seconds, options.rounds);
    return 0;
}
