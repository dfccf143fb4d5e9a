#pragma once

// The benchmark's parts: the cases it times, the ceilings it times them against, its options and
// its report. Each case is timed on a fresh tree and then as a rerun over the tree it has just
// written; a case that writes no tree (the encoders alone, the disk's synced rate) once a round.

#include <QFont>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "encoders.h"
#include "options.h"
#include "run_plan.h"
#include "schedule.h"

class QWidget;
class QProgressBar;

struct Bench {
    RunSettings settings;
    std::int32_t count = 0;
    std::size_t fileSize = 0;  // a BMP frame's
    QFont font;
    QWidget* window = nullptr;
    QProgressBar* bar = nullptr;
};

enum class CaseKind {
    Run,          // RunFrames with a view that shows nothing
    Window,       // RunFrames with the window's own view
    CommandLine,  // the program's options, in process
    Bare,         // the same files, open, one write, close
    PlainOrder,   // the bare loop, an old file deleted before its frame is created
    Ffmpeg,       // ffmpeg's image2 writing as many frames of the same size
    Encode,       // the run's encoder calls on the run's frames, N threads, no files
    Synced,       // dd conv=fdatasync of a BMP tree's bytes into one file beside the trees
};

struct BenchCase {
    std::string name;
    CaseKind kind = CaseKind::Run;
    FrameFileFormat format = FrameFileFormat::Bmp;
    int jobs = 1;  // threads (Encode) or --jobs; 0: the command line's default
    int days = 1;
    bool stampTimes = false;
    bool manifest = false;
    bool WritesTree() const { return kind != CaseKind::Encode && kind != CaseKind::Synced; }
};

// The plan of the run the command line makes of `format` without --jobs, on this machine.
RunPlan DefaultPlan(const Bench& b, FrameFileFormat format);

// Every case, in the order of the first round.
std::vector<BenchCase> AllCases();
bool HaveFfmpeg();
// Writes the case's tree under `root` (a folder ending in '/'), or times its ceiling there.
void RunCase(const Bench& b, const BenchCase& c, const std::string& root);
// The frames of the run, painted and encoded on `threads` threads at once, nothing written.
void EncodeAlone(const Bench& b, FrameFileFormat format, int threads);
// The bytes of a BMP tree, written by dd into one file in `folder` and synced.
void SyncedWrite(const Bench& b, const std::string& folder);

struct BenchOptions {
    CommandOptions run;
    int rounds = 5;
    std::string keep;
    std::string cases;
    bool fresh = false;  // no reruns
    bool help = false;
};
// The options; a usage error or --help ends the program.
BenchOptions ParseBench(const std::vector<std::string>& arguments);

// The seconds of each round: "<case> fresh" and "<case> rerun" for a case that writes a tree,
// "<case>" for one that does not; and the bytes one of its trees holds.
struct Timings {
    std::map<std::string, std::vector<double>> seconds;
    std::map<std::string, std::vector<double>> load;  // the 1-minute load as each ended
    std::map<std::string, double> bytes;
    std::string fileSystem;  // of the trees' folder
};
void Report(const Bench& b, const std::vector<BenchCase>& cases, Timings& timings, int rounds);

double Timed(const std::function<void()>& body);
double Median(std::vector<double> v);
