// The cases: the run as a user gets it (silent, in the window, from the command line, on several
// writers, in each format), and what it is measured against: a bare write loop, ffmpeg.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench.h"
#include "command_line.h"
#include "frame_format.h"
#include "manifest.h"
#include "output_names.h"
#include "qt_ui.h"
#include "run.h"
#include "descriptor_budget.h"
#include "run_threads.h"

namespace {

// Runs one benchmark case at a time under a folder the caller gives. AllCases lists the cases as
// data and RunCase picks the helper by kind: Run drives RunFrames through a view, CommandLine goes
// through the program's options, and Bare and Ffmpeg write files of their own for comparison.
// Those last three end the process with status 1 on failure, so a broken case can't pass for a
// fast one. Folder names are joined to the root as plain text, which relies on its closing slash.
// Timed and Median turn bodies and rounds into figures.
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
    // Everything else is inherited, so bar updates and the event processing at repaints stay part
    // of the run.
    void ShowMessage(const QString&, const QString&) override {}
};

// ffmpeg's image2 writing the run's number of frames of its size into `root`.
void Ffmpeg(const Bench& b, const std::string& root, FrameFileFormat format) {
    const FrameFormat& geometry = FrameFormatOf(b.settings);
    const bool png = format == FrameFileFormat::Png;
    // The colour source has no end of its own; -frames:v stops it at the run's count. -y lets a
    // rerun overwrite without asking. The files lie flat in the root: "/t/a/" with PNG gives
    // /t/a/000001.png onwards, with no date or hour folders.
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i 'color=c=red:s=" + std::to_string(geometry.width) + "x" +
        std::to_string(geometry.height) + ":r=25,drawgrid=w=8:h=8:t=1:c=black' -frames:v " +
        std::to_string(b.count) + (png ? " -c:v png" : " -c:v mjpeg -q:v 2") + " -f image2 '" +
        root + "%06d." + (png ? "png" : "jpg") + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
}

// Steady, so setting the wall clock during a run can't bend the intervals; only differences
// between two readings mean anything.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}


void Run(const Bench& b, const BenchCase& c, const std::string& root, RunView& view) {
    RunOptions options;
    options.outputRoot = [&] { return root; };
    options.locale = QLocale::c();
    options.captionFont = b.font;
    options.days = c.days;
    options.fileFormat = c.format;
    // Without --jobs, the plan's choice for this machine, as the command line's.
    options.jobs = c.jobs;
    options.cores = SystemCores;
    if (c.stampTimes) options.fileTimes = FileTimes::Stamp;
    if (!c.manifest) {
        RunFrames(b.settings, view, options);
        return;
    }
    // Drops the closing slash to put the manifest beside the tree, not in it: "/t/run/" gives
    // "/t/run.csv".
    const std::string path = root.substr(0, root.size() - 1) + ".csv";
    FILE* file = std::fopen(path.c_str(), "w");
    Manifest manifest(file, QString::fromStdString(path), SteadyMs);
    options.manifest = &manifest;
    RunFrames(b.settings, view, options);
    // Closed only after RunFrames returns, since the manifest was given this stream; closing also
    // flushes what stdio still buffers.
    std::fclose(file);
}

void Bare(const Bench& b, const std::string& root, bool deleteFirst) {
    // Filled on the first call only, so later rounds don't pay for it; the size stays that of the
    // first Bench passed in.
    static const std::vector<char> bytes(b.fileSize, '\x7f');
    OutputNames names(root, b.settings.RunDate);
    // The result is ignored because on a rerun the folder already exists. A folder that is really
    // absent shows up when open fails below.
    mkdir(names.DateFolder().c_str(), 0777);
    // No hour is -1, so the first stamp makes its folder; after that one mkdir is made per change
    // of hour. Hours 9, 9, 10 make two.
    int lastHour = -1;
    EnumerateFrameStamps(b.settings, [&](const FrameStamp& stamp) {
        names.SetStamp(stamp);
        if (stamp.hour != lastHour) {
            mkdir(names.HourFolder().c_str(), 0777);
            lastHour = stamp.hour;
        }
        // On a fresh tree this finds nothing and fails harmlessly. On a rerun it makes open create
        // a new file, where otherwise O_TRUNC empties the old one in place.
        if (deleteFirst) unlink(names.FramePath().c_str());
        const int fd =
            open(names.FramePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        // A short write counts as failure too: the loop stands for exactly one write per file.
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
    // Opened once and kept for the life of the process, as every round shares it.
    static FILE* const quiet = std::fopen("/dev/null", "w");
    context.streams.in = stdin;
    context.streams.out = quiet;
    context.streams.err = quiet;
    // Set by hand so that the run is the same whether or not the benchmark was started from a
    // terminal.
    context.streams.inIsTerminal = context.streams.errIsTerminal = false;
    // Neither --jobs nor a format is passed, so the program's defaults decide both and the case's
    // own fields play no part.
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

}  // namespace

std::vector<BenchCase> AllCases() {
    using F = FrameFileFormat;
    // Fields are positional: name, kind, format, jobs, days, stampTimes, manifest. Those left out
    // keep BenchCase's defaults, so "run" is BMP, one job, one day.
    std::vector<BenchCase> cases = {
        {"run", CaseKind::Run},
        {"mtime=stamp", CaseKind::Run, F::Bmp, 1, 1, true},
        {"manifest", CaseKind::Run, F::Bmp, 1, 1, false, true},
        {"bmp 4 jobs", CaseKind::Run, F::Bmp, 4},
        {"bmp", CaseKind::Run, F::Bmp, 0},
        {"jpeg", CaseKind::Run, F::Jpeg, 0},
        {"png", CaseKind::Run, F::Png, 0},
    };
    // Each thread count gives a full run and then its encoding alone, side by side in the order,
    // so the pair shows what the files add. Two formats by four counts by two kinds make 16 cases.
    for (const F format : {F::Jpeg, F::Png}) {
        const std::string name = format == F::Jpeg ? "jpeg" : "png";
        for (const int jobs : {1, 2, 4, 8}) {
            cases.push_back({name + ' ' + std::to_string(jobs) + " jobs", CaseKind::Run, format,
                             jobs});
            cases.push_back({"encode " + name + ' ' + std::to_string(jobs), CaseKind::Encode,
                             format, jobs});
        }
    }
    const std::vector<BenchCase> more = {
        {"encode jpeg default", CaseKind::Encode, F::Jpeg, 0},
        {"encode png default", CaseKind::Encode, F::Png, 0},
        {"synced dd", CaseKind::Synced},
        {"ffmpeg mjpeg", CaseKind::Ffmpeg, F::Jpeg},
        {"ffmpeg png", CaseKind::Ffmpeg, F::Png},
        {"window run", CaseKind::Window},
        {"command line", CaseKind::CommandLine},
        {"two days", CaseKind::Run, F::Bmp, 1, 2},
        {"bare loop", CaseKind::Bare},
        {"plain order", CaseKind::PlainOrder},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    return cases;
}

// Uses the same zero jobs and core query as Run does for a case with jobs 0. Descriptors are
// counted at the time of the call.
RunPlan DefaultPlan(const Bench& b, FrameFileFormat format) {
    RunOptions options;
    options.fileFormat = format;
    options.jobs = 0;
    options.cores = SystemCores;
    return PlanRun(b.settings, options, SpareDescriptors());
}

// The shell returns a non-zero status when it can't find the program, so absence and failure both
// read as false.
bool HaveFfmpeg() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

void RunCase(const Bench& b, const BenchCase& c, const std::string& root) {
    switch (c.kind) {
        case CaseKind::Run: {
            SilentView view;
            return Run(b, c, root, view);
        }
        case CaseKind::Window: {
            WindowView view(b.window, b.bar);
            return Run(b, c, root, view);
        }
        case CaseKind::CommandLine:
            return CommandLine(b, root);
        case CaseKind::Bare:
        case CaseKind::PlainOrder:
            return Bare(b, root, c.kind == CaseKind::PlainOrder);
        case CaseKind::Ffmpeg:
            return Ffmpeg(b, root, c.format);
        case CaseKind::Encode:
            // 0: as many as the default run starts.
            return EncodeAlone(b, c.format, c.jobs > 0 ? c.jobs : DefaultPlan(b, c.format).encoders);
        case CaseKind::Synced:
            return SyncedWrite(b, root);
    }
}

double Timed(const std::function<void()>& body) {
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e9;
}

// Taken by value: sorting must not disturb the caller's order of rounds.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // Must come before the even branch, where n / 2 - 1 would wrap round for an empty list.
    if (n == 0) return 0;
    // 3, 1, 2 gives 2; 4, 1, 3, 2 gives (2 + 3) / 2 = 2.5.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
