// Measures RunFrames against the ceiling of a bare loop that writes the same tree of files of
// the same size (open, one write, close), in the same process and the same kind of folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "font_faces.h"
#include "output_names.h"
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

double RunOnce(const RunSettings& settings, std::int32_t count, const std::string& root,
               const QFont& font) {
    SilentView view;
    QElapsedTimer timer;
    timer.start();
    RunFrames(settings, count, view, {[&] { return root; }, QLocale::c(), font});
    return timer.nsecsElapsed() / 1e9;
}

double BareOnce(const RunSettings& settings, std::size_t fileSize, const std::string& root) {
    const std::vector<char> bytes(fileSize, '\x7f');
    OutputNames names(root, settings.RunDate);
    QElapsedTimer timer;
    timer.start();
    mkdir(names.DateFolder().c_str(), 0777);
    int lastHour = -1;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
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
    return timer.nsecsElapsed() / 1e9;
}

void Report(const char* what, std::int32_t frames, std::size_t fileSize, double seconds) {
    std::printf("%-9s %9.0f frames/s %9.1f MB/s  (%.3f s)\n", what, frames / seconds,
                frames * double(fileSize) / seconds / 1e6, seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    signal(SIGXFSZ, SIG_IGN);
    QGuiApplication app(argc, argv);
    RegisterFaceSubstitutions();

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Frames per second of a run against a bare write loop of the same files.");
    parser.addHelpOption();
    const QCommandLineOption date("date", "Run date (default: today).", "YYYY-MM-DD");
    const QCommandLineOption start("start", "Start hour (default 0).", "H", "0");
    const QCommandLineOption end("end", "End hour, exclusive (default 1).", "H", "1");
    const QCommandLineOption interval("interval", "Seconds between frames, 1..15 (default 1).", "S",
                                      "1");
    const QCommandLineOption size("size", "320x240 or 640x480 (default 320x240).", "WxH",
                                  "320x240");
    const QCommandLineOption depth("depth", "24 or 32 (default 24).", "BITS", "24");
    const QCommandLineOption rounds(
        "rounds", "Alternating rounds; the best of each is shown (default 5).", "N", "5");
    const QCommandLineOption keep(
        "keep", "Write the run's tree into DIR, as if DIR held the program, and leave it.", "DIR");
    parser.addOptions({date, start, end, interval, size, depth, rounds, keep});
    parser.process(app);

    RunSettings settings;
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

    const std::int32_t count = CountFrames(settings);
    const FrameGeometry g = GeometryOf(settings);
    const std::size_t fileSize = 54 + std::size_t(g.width) * g.height * g.bitsPerPixel / 8;
    const int ppi = QGuiApplication::primaryScreen()
                        ? int(QGuiApplication::primaryScreen()->logicalDotsPerInchY())
                        : 96;
    const QFont font = CaptionFont(ppi, QLocale::system());

    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        std::fprintf(stderr, "No temporary folder.\n");
        return 1;
    }
    const std::string base = scratch.path().toStdString();
    double bestRun = 1e300;
    double bestBare = 1e300;
    const int n = std::max(1, parser.value(rounds).toInt());
    for (int round = 0; round < n; ++round) {
        const std::string bareRoot = base + "/bare/";
        const std::string runRoot = base + "/run/";
        std::filesystem::create_directories(bareRoot);
        std::filesystem::create_directories(runRoot);
        // Alternate the order so neither loop always meets the other's pending writeback.
        if (round % 2 == 0) {
            bestBare = std::min(bestBare, BareOnce(settings, fileSize, bareRoot));
            bestRun = std::min(bestRun, RunOnce(settings, count, runRoot, font));
        } else {
            bestRun = std::min(bestRun, RunOnce(settings, count, runRoot, font));
            bestBare = std::min(bestBare, BareOnce(settings, fileSize, bareRoot));
        }
        std::filesystem::remove_all(bareRoot);
        std::filesystem::remove_all(runRoot);
    }
    if (parser.isSet(keep)) {
        const std::string kept =
            std::filesystem::absolute(parser.value(keep).toStdString()).string() + '/';
        std::filesystem::create_directories(kept);
        RunOnce(settings, count, kept, font);
        std::printf("kept the run's tree in %s\n", kept.c_str());
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%d frames of %zu bytes, best of %d rounds\n", count, fileSize, n);
    Report("run", count, fileSize, bestRun);
    Report("bare loop", count, fileSize, bestBare);
    std::printf("ratio run / bare loop: %.3f\n", bestBare / bestRun);
    std::printf("peak RSS: %ld KiB\n", usage.ru_maxrss);
    return 0;
}
