// The benchmark's options: the run's through the program's own rows, and its own.

#include <cstdio>
#include <cstdlib>

#include "bench.h"

namespace {

// The run's own rows come first and the benchmark's are appended. ParseBench gives this one list
// to both ApplyOptions and OptionsHelp, so a row added here is parsed and listed alike.
std::vector<OptionRow<BenchOptions>> BenchRows() {
    std::vector<OptionRow<BenchOptions>> rows;
    for (const char* name : {"date", "start", "end", "interval", "size", "depth"})
        rows.push_back(RowFor(name, &BenchOptions::run));
    // These indexes count in the name list above, where 2 is end and 3 is interval; a name
    // inserted before them must move both.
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
    rows.push_back({"fresh", 0, nullptr, QStringLiteral("fresh trees only, no reruns"),
                    [](BenchOptions& o, const std::string&) { o.fresh = true; }});
    rows.push_back({"keep", 0, "DIR",
                    QStringLiteral("also write one window run's tree into DIR (timed),\nand "
                                   "leave it there"),
                    [](BenchOptions& o, const std::string& v) { o.keep = v; }});
    rows.push_back({"help", 'h', nullptr, QStringLiteral("show this help"),
                    [](BenchOptions& o, const std::string&) { o.help = true; }});
    return rows;
}

// Wraps the names under a two-space indent: one space from the start of the line, one before the
// name.
std::string CaseNames() {
    std::string names = " ";
    std::size_t line = 0;  // where the last line starts
    for (const BenchCase& c : AllCases()) {
        if (names.size() > 2) names += ',';
        // The width so far, its comma included, plus the name: at 70, a name of 6 gives 76 and
        // stays, one of 7 gives 77 and opens a new line.
        if (names.size() - line + c.name.size() > 76) {
            line = names.size() + 1;
            names += "\n ";
        }
        names += ' ' + c.name;
    }
    return names;
}

}  // namespace

// Returns only with options to run with: a usage error ends the process with 2, the help with 0.
BenchOptions ParseBench(const std::vector<std::string>& arguments) {
    const std::vector<OptionRow<BenchOptions>> rows = BenchRows();
    BenchOptions options;
    // Set before ApplyOptions, so that an argument overrides them.
    options.run.settings.RunDate = QDate::currentDate();
    options.run.settings.IntervalSeconds = 1;  // 3,600 frames an hour
    try {
        ApplyOptions(rows, arguments, options);
        // Checked once all options are applied, so the order of the two hours on the command line
        // does not matter. Equal hours are refused too.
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
            "Frames per second of a run against its ceilings: a bare write loop of the same\n"
            "files, the encoders alone, the disk's synced rate; each run on a fresh tree and\n"
            "as a rerun.\n\n%s\nCases:\n%s\n",
            qPrintable(OptionsHelp(rows)), CaseNames().c_str());
        std::exit(0);
    }
    return options;
}
