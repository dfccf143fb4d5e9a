// The report: medians of each case, then ratios paired within a round, then the peak RSS.

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "bench.h"

namespace {

// One ratio to print, a's rate divided by over's. Both are case names and must match
// BenchCase::name exactly, since Ratios::Find looks them up by text.
struct Pair {
    std::string a;
    std::string over;
    bool bytes = false;  // bytes a second, not frames
};

// Lists every pair whatever cases were chosen; Report drops those with a case missing.
std::vector<Pair> Pairs() {
    std::vector<Pair> pairs = {
        {"window run", "bare loop"}, {"run", "bare loop"},    {"run", "plain order"},
        {"window run", "run"},       {"command line", "run"}, {"two days", "run"},
        {"mtime=stamp", "run"},      {"manifest", "run"},     {"bmp 4 jobs", "run"},
        {"bmp", "bmp 4 jobs"},
        {"jpeg", "ffmpeg mjpeg"},    {"png", "ffmpeg png"},
    };
    for (const char* format : {"jpeg", "png"}) {
        // Spells the names as "jpeg 4 jobs" over "encode jpeg 4"; PrintDefaultOverBest builds the
        // first form again, so the two must stay alike.
        for (const char* jobs : {"1", "2", "4", "8"})
            pairs.push_back({std::string(format) + ' ' + jobs + " jobs",
                             std::string("encode ") + format + ' ' + jobs});
        // The default against the encoders it starts.
        pairs.push_back({format, std::string("encode ") + format + " default"});
    }
    for (const char* a : {"run", "bmp 4 jobs", "jpeg 8 jobs", "png 8 jobs", "jpeg", "png"})
        pairs.push_back({a, "synced dd", true});
    return pairs;
}

// Computes the ratios from the timings of one report. It keeps references only, so the bench, the
// cases and the timings must outlive it. The timings are not const because looking up a key with
// [] may add an empty entry.
class Ratios {
public:
    Ratios(const Bench& b, const std::vector<BenchCase>& cases, Timings& t)
        : m_b(b), m_cases(cases), m_t(t) {}

    const BenchCase* Find(const std::string& name) const {
        for (const BenchCase& c : m_cases)
            if (c.name == name) return &c;
        return nullptr;
    }
    // The key of a case's timings: "run fresh" or "run rerun" for a case that writes a tree, the
    // bare name for one that does not, which therefore serves as the same ceiling for both trees.
    std::string Key(const BenchCase& c, const char* tree) const {
        return c.WritesTree() ? c.name + ' ' + tree : c.name;
    }
    // Frames (or bytes) a second in round `i`.
    double Rate(const BenchCase& c, const char* tree, std::size_t i, bool bytes) const {
        const double s = m_t.seconds[Key(c, tree)][i];
        // The bytes are kept by case name alone, the seconds by tree as well. A case of several
        // days writes the count once for each day.
        return (bytes ? m_t.bytes[c.name] : double(m_b.count) * c.days) / s;
    }
    // The median over the rounds of `a`'s rate over `over`'s.
    double Of(const BenchCase& a, const BenchCase& over, const char* tree, bool bytes) const {
        // Dividing within a round first lets a slow spell that hits both cases cancel out. With
        // rates 100/50, 80/20 and 60/60 the ratios are 2, 4 and 1, median 2, where the medians'
        // own ratio would be 80/50 = 1.6. Both cases need a timing for each round of a.
        std::vector<double> r;
        for (std::size_t i = 0; i < m_t.seconds[Key(a, tree)].size(); ++i)
            r.push_back(Rate(a, tree, i, bytes) / Rate(over, tree, i, bytes));
        return Median(r);
    }
    // The median over the rounds of the default's rate over the best --jobs of that round.
    void PrintDefaultOverBest(const char* format, const char* tree) const {
        const BenchCase* d = Find(format);
        if (d == nullptr) return;
        std::vector<double> r;
        for (std::size_t i = 0; i < m_t.seconds[Key(*d, tree)].size(); ++i) {
            // Stays 0 when none of the --jobs cases was chosen; the round is then left out, which
            // also avoids a division by zero.
            double best = 0;
            for (const char* jobs : {"1", "2", "4", "8"})
                if (const BenchCase* c = Find(std::string(format) + ' ' + jobs + " jobs"))
                    best = std::max(best, Rate(*c, tree, i, false));
            if (best > 0) r.push_back(Rate(*d, tree, i, false) / best);
        }
        if (!r.empty()) std::printf("%s / best --jobs %s: %.3f\n", format, tree, Median(r));
    }

private:
    const Bench& m_b;
    const std::vector<BenchCase>& m_cases;
    Timings& m_t;
};

}  // namespace

void Report(const Bench& b, const std::vector<BenchCase>& cases, Timings& t, int rounds) {
    std::printf("%d frames, a BMP frame %zu bytes, %d rounds, medians\n", b.count, b.fileSize,
                rounds);
    for (const char* tree : {"fresh", "rerun", ""}) {
        for (const BenchCase& c : cases) {
            // The first two passes take the cases that write a tree, the last, with the empty
            // name, those that do not.
            if (c.WritesTree() != (*tree != '\0')) continue;
            const std::string key = c.WritesTree() ? c.name + ' ' + tree : c.name;
            if (t.seconds[key].empty()) continue;  // no reruns asked for
            const double s = Median(t.seconds[key]);
            const double frames = double(b.count) * c.days;
            std::printf("%-22s %9.0f frames/s", key.c_str(), frames / s);
            if (t.bytes[c.name] > 0) std::printf(" %8.1f MB/s", t.bytes[c.name] / s / 1e6);
            std::printf("  (%s, load %.1f)\n", t.fileSystem.c_str(), Median(t.load[key]));
        }
    }
    const Ratios ratios(b, cases, t);
    for (const char* tree : {"fresh", "rerun"}) {
        // Skips a tree that has no timings, as the reruns under --fresh. The test for empty is
        // needed because the lookups in the table above may have added keys without values.
        if (!t.seconds.empty() && std::none_of(t.seconds.begin(), t.seconds.end(), [&](auto& s) {
                return s.first.ends_with(tree) && !s.second.empty();
            }))
            continue;
        for (const Pair& p : Pairs()) {
            const BenchCase* a = ratios.Find(p.a);
            const BenchCase* over = ratios.Find(p.over);
            if (a == nullptr || over == nullptr) continue;
            std::printf("%s / %s %s%s: %.3f  (%s, load %.1f)\n", p.a.c_str(), p.over.c_str(),
                        tree, p.bytes ? " (bytes)" : "", ratios.Of(*a, *over, tree, p.bytes),
                        t.fileSystem.c_str(), Median(t.load[ratios.Key(*a, tree)]));
        }
        for (const char* format : {"jpeg", "png"}) ratios.PrintDefaultOverBest(format, tree);
    }
    // Covers the whole life of this process but not its children; Linux gives ru_maxrss in KiB.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %ld KiB\n", usage.ru_maxrss);
}
