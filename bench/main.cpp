// Frames per second of a run as a user gets it, against what bounds it: a bare loop that writes
// the same tree of files of the same size (open, one write, close) in the same process, the
// encoders alone on the same frames (JPEG and PNG on 1, 2, 4 and 8 threads, no files), the
// disk's synced rate (dd conv=fdatasync of a BMP tree's bytes into one file), and ffmpeg.
//
// The cases (bench/cases.cpp): the run silent, with --mtime=stamp, with a manifest, BMP on four
// writers, JPEG and PNG on the command line's default and on 1, 2, 4 and 8 jobs, the window's own
// view, the program's command line, two days, the bare loop and the plain order (an old file
// deleted before its frame is created). Each is timed on a fresh tree, then as a rerun over the
// tree it has just written; the encoders alone and dd once a round. Before each timed case the
// file system is synced (untimed): a rerun then meets its tree on disk, as a user's rerun does.
// The order of the cases alternates between rounds; the figures are medians over the rounds, the
// ratios medians of the ratios paired within a round.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QApplication>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench.h"
#include "bmp_file.h"
#include "font_faces.h"
#include "frame_format.h"
#include "main_window.h"
#include "descriptor_budget.h"
#include "run_plan.h"
#include "run_threads.h"

namespace {

void Settle(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        syncfs(fd);
        close(fd);
    }
}

double TreeBytes(const std::string& root) {
    double bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file()) bytes += double(entry.file_size());
    return bytes;
}

// The machine's 1-minute load: the bench runs on a shared machine, and says how shared.
double LoadNow() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// The name of the file system `folder` is on, as /proc/self/mounts has it.
std::string FileSystemOf(const std::string& folder) {
    struct stat info{};
    if (stat(folder.c_str(), &info) != 0) return "?";
    FILE* mounts = std::fopen("/proc/self/mountinfo", "re");
    if (mounts == nullptr) return "?";
    std::string found = "?";
    char line[4096];
    while (std::fgets(line, sizeof line, mounts) != nullptr) {
        unsigned major = 0, minor = 0;
        if (std::sscanf(line, "%*u %*u %u:%u", &major, &minor) != 2) continue;
        if (makedev(major, minor) != info.st_dev) continue;
        const char* dash = std::strstr(line, " - ");
        char type[64];
        if (dash != nullptr && std::sscanf(dash + 3, "%63s", type) == 1) found = type;
    }
    std::fclose(mounts);
    return found;
}

// One line on a terminal's standard error, rewritten as each case starts; nothing elsewhere.
class Progress {
public:
    Progress() : m_shown(isatty(STDERR_FILENO) == 1) {}
    ~Progress() {
        if (m_shown) std::fprintf(stderr, "\r\033[K");
    }
    void Show(int round, int rounds, std::size_t index, std::size_t cases, const std::string& what) {
        if (!m_shown) return;
        std::fprintf(stderr, "\r\033[Kround %d of %d, case %zu of %zu: %.50s", round + 1, rounds,
                     index + 1, cases, what.c_str());
        std::fflush(stderr);
    }

private:
    bool m_shown;
};

// Each case on a fresh tree, then a rerun over it (or its ceiling once); the order of the cases
// alternates between rounds.
Timings RunRounds(const Bench& b, const std::vector<BenchCase>& cases, const std::string& base,
                  int rounds, bool reruns) {
    Timings t;
    Progress progress;
    for (int round = 0; round < rounds; ++round) {
        std::vector<BenchCase> order = cases;
        if (round % 2 == 1) std::reverse(order.begin(), order.end());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const BenchCase& c = order[i];
            std::string root = base + '/' + c.name + '/';
            std::replace(root.begin(), root.end(), ' ', '_');
            std::filesystem::remove_all(root);
            std::filesystem::create_directories(root);
            // Untimed: the disk settles first, so a rerun meets its tree on disk, as a user's
            // rerun does, and no case pays for the writeback of the one before.
            Settle(base);
            if (!c.WritesTree()) {
                progress.Show(round, rounds, i, order.size(), c.name);
                t.seconds[c.name].push_back(Timed([&] { RunCase(b, c, root); }));
                t.load[c.name].push_back(LoadNow());
                if (c.kind == CaseKind::Synced) t.bytes[c.name] = TreeBytes(root);
                continue;
            }
            progress.Show(round, rounds, i, order.size(), c.name + ", fresh");
            t.seconds[c.name + " fresh"].push_back(Timed([&] { RunCase(b, c, root); }));
            t.load[c.name + " fresh"].push_back(LoadNow());
            t.bytes[c.name] = TreeBytes(root);
            if (!reruns) continue;
            Settle(base);
            progress.Show(round, rounds, i, order.size(), c.name + ", rerun");
            t.seconds[c.name + " rerun"].push_back(Timed([&] { RunCase(b, c, root); }));
            t.load[c.name + " rerun"].push_back(LoadNow());
        }
    }
    return t;
}

std::vector<BenchCase> Chosen(const std::string& wanted) {
    std::vector<BenchCase> cases = AllCases();
    if (!HaveFfmpeg()) {
        std::printf("no ffmpeg (bash tools/setup.sh bench installs it): its cases left out\n");
        std::erase_if(cases, [](const BenchCase& c) { return c.kind == CaseKind::Ffmpeg; });
    }
    if (!wanted.empty()) {
        const std::string list = ',' + wanted + ',';
        std::erase_if(cases, [&](const BenchCase& c) {
            return list.find(',' + c.name + ',') == std::string::npos;
        });
    }
    return cases;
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
                       [](const std::string&, const std::string&) { return 0; }, QLocale::c(),
                       b.font});
    window.show();
    b.window = &window;
    b.bar = window.findChild<QProgressBar*>(QStringLiteral("PB0"));

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "No temporary folder.\n");
        return 1;
    }
    const std::string base = scratch.path().toStdString();
    const std::vector<BenchCase> cases = Chosen(options.cases);
    for (const FrameFileFormat f : {FrameFileFormat::Bmp, FrameFileFormat::Jpeg}) {
        RunOptions o;
        o.fileFormat = f;
        o.jobs = 0;
        o.cores = SystemCores;
        std::printf("the default for %s here: %s\n", ExtensionOf(f) + 1,
                    PlanText(DefaultPlan(b, f), false).c_str());
    }
    Timings timings = RunRounds(b, cases, base, options.rounds, !options.fresh);
    timings.fileSystem = FileSystemOf(base);
    if (!options.keep.empty()) {
        const std::string kept = std::filesystem::absolute(options.keep).string() + '/';
        std::filesystem::create_directories(kept);
        BenchCase window{"window run", CaseKind::Window};
        const double s = Timed([&] { RunCase(b, window, kept); });
        std::printf("kept a window run's tree in %s (%.0f frames/s)\n", kept.c_str(), b.count / s);
    }
    std::filesystem::remove_all(base);
    Report(b, cases, timings, options.rounds);
    return 0;
}
