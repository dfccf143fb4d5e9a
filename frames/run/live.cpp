#include <QDateTime>
#include <algorithm>
#include <limits>
#include <optional>

#include "live_clock.h"
#include "local_instants.h"
#include "publish_frame.h"
#include "run_paths.h"
#include "stamp_times.h"

namespace {

// A wait never outlasts this, so a stop request that lands on another thread, or a clock
// stepped back, is still seen.
constexpr std::int64_t kLongestWaitNs = 200 * kNsPerMs;

// How a wait for the clock ended.
enum class Waited { Reached, Back, Stop };

// Waits for the clock to reach `deadline`: Back as soon as it shows a time before `floor` (the
// last turn taken: the clock was stepped back over it), Stop on a stop request.
Waited WaitFor(const LiveClock& clock, std::int64_t deadline, std::int64_t floor,
               const RunOptions& options) {
    for (;;) {
        if (StopRequested(options)) return Waited::Stop;
        const std::int64_t now = clock.now();
        if (now < floor) return Waited::Back;
        if (now >= deadline) return Waited::Reached;
        clock.sleepUntil(std::min(deadline, now + kLongestWaitNs));
    }
}

// The names of a live turn's frame, the `counter`th of the run.
OutputNames NamesOf(const LiveTurn& turn, const RunSettings& settings, const std::string& root,
                    const RunOptions& options, std::uint64_t counter) {
    OutputNames names(root, settings.RunDate.addDays(turn.day), ExtensionOf(options.fileFormat),
                      options.names);
    names.SetStamp(turn.stamp, turn.at / kNsPerSecond, counter);
    return names;
}

// A pattern's new folders are made one a turn, the nearest frames' first, from as many turns
// ahead as it has levels and two more: each is there a turn or more before a folder appears in
// it, and a frame's last new folder two turns or more before the frame.
void LeadFolders(const LiveTurns& turns, const RunSettings& settings, const std::string& root,
                 const RunOptions& options, FrameFiles& files, std::uint64_t counter) {
    const std::size_t ahead = std::size_t(options.names->FolderLevels()) + 2;
    for (std::size_t j = 1; j <= ahead; ++j) {
        const LiveTurn* turn = turns.NextWritten(j);
        if (turn == nullptr) return;
        if (files.MakeOneFolder(NamesOf(*turn, settings, root, options, counter + j))) return;
    }
}

// Between two folders made one inside the other before the first frame.
constexpr std::int64_t kFolderGapNs = 200 * kNsPerMs;
// A pattern's, of up to eight levels and the start that much later: a watcher that follows each
// new folder, even a busy one, has its watch on the first before the second appears.
constexpr std::int64_t kPatternFolderGapNs = 500 * kNsPerMs;

// Where a live run stands: the names of its current turn, and the last turn it took.
struct LiveState {
    std::optional<OutputNames> names;
    std::optional<StampText> text;
    int namesDay = -1;
    // The instant of the last turn taken: the clock showing a time before it was stepped back.
    std::int64_t floor = std::numeric_limits<std::int64_t>::min();
    int dateMadeFor = -1;  // the day whose date folder was made ahead
    std::string_view stampText;
    std::uint64_t counter = 0;  // the frame's number in a pattern's names

    void Enter(const LiveTurn& turn, const RunSettings& settings, const std::string& root,
               const RunOptions& options, const Recorder& record, const RunResult& result) {
        if (turn.day != namesDay) {
            namesDay = turn.day;
            names.emplace(root, settings.RunDate.addDays(turn.day),
                          ExtensionOf(options.fileFormat), options.names);
            text.emplace(settings.RunDate.addDays(turn.day));
        }
        counter = std::uint64_t(result.written) + 1;
        names->SetStamp(turn.stamp, turn.at / kNsPerSecond, counter);
        stampText = record.Wanted() ? text->Of(turn.stamp, turn.at) : "";
    }
};

// The folders of the frames ahead: an hour folder (or a pattern's folder) two frames before its
// first frame; at midnight, the next date's folder an interval and a second and more before
// that.
void MakeFoldersAhead(const LiveTurns& turns, std::int64_t now, const RunSettings& settings,
                      const std::string& root, const RunOptions& options, FrameFiles& files,
                      LiveState& state) {
    if (options.names) LeadFolders(turns, settings, root, options, files, state.counter);
    if (const LiveTurn* next = turns.NextWritten(1)) {
        const OutputNames ahead = NamesOf(*next, settings, root, options, state.counter + 1);
        if (ahead.FrameFolder() != state.names->FrameFolder()) files.MakeFolders(ahead);
    }
    const LiveTurn* tomorrow = turns.FirstOfNextDay();
    const std::int64_t lead = (4 * std::int64_t(settings.IntervalSeconds) + 2) * kNsPerSecond;
    if (!options.names && tomorrow != nullptr && tomorrow->day != state.dateMadeFor &&
        tomorrow->at - now <= lead) {
        state.dateMadeFor = tomorrow->day;
        files.MakeDateFolder(DateFolderPath(root, settings.RunDate.addDays(tomorrow->day)));
    }
}

// What became of a turn: taken (its frame published, or its gap's row), or the frame written
// ahead was too late, or the clock went back, or a stop came.
enum class Outcome { Taken, Late, Back, Stop };

// The current turn's frame: painted, encoded, written and synced under its temporary name now,
// renamed when the clock reaches its stamp, the rename the only call made then.
Outcome TakeFrame(const LiveTurn& turn, const RunSettings& settings, FrameWriter& writer,
                  FrameFiles& files, Recorder& record, RunView& view, const RunOptions& options,
                  const LiveState& state, const RunResult& result, StampFate fate) {
    const OutputNames& names = *state.names;
    writer.Prepare(names, TimeOf(settings.RunDate.addDays(turn.day), turn.stamp,
                                Instant::OfNs(turn.at), true));
    Outcome outcome = Outcome::Taken;
    files.BeforeRename([&](std::uint64_t) {
        view.WaitingFor(QDateTime::fromMSecsSinceEpoch(turn.at / kNsPerMs), result.skipped,
                        result.rewritten);
        const Waited waited = WaitFor(*options.live, turn.at, state.floor, options);
        if (waited != Waited::Reached) {
            outcome = waited == Waited::Back ? Outcome::Back : Outcome::Stop;
        } else if (options.live->now() >= turn.at + kLiveLateNs) {
            outcome = Outcome::Late;  // a suspend, or a clock stepped on while it waited
        } else {
            record.Writing(names, state.stampText, writer.Bytes(), fate);
        }
        return outcome == Outcome::Taken;
    });
    FrameFileTag tag{record.NextFrame()};
    std::optional<FileTimesOf> times;
    if (const std::optional<Instant> at = FileTimeOf(options, Instant::OfNs(turn.at)))
        tag.modified = times.emplace(*at).times;
    try {
        writer.Write(names, tag);
    } catch (...) {
        files.BeforeRename({});
        throw;
    }
    files.BeforeRename({});
    return outcome;
}

// A turn in a gap: waited for, its row recorded when its time comes (once in the run).
Outcome PassGap(const LiveTurn& turn, LiveTurns& turns, Recorder& record, RunView& view,
                const RunOptions& options, const LiveState& state, const RunResult& result) {
    const LiveTurn* next = turns.NextWritten(0);
    view.WaitingFor(QDateTime::fromMSecsSinceEpoch((next ? next : &turn)->at / kNsPerMs),
                    result.skipped, result.rewritten);
    switch (WaitFor(*options.live, turn.at, state.floor, options)) {
        case Waited::Reached:
            if (!turns.MetBefore()) record.NotWritten(*state.names, state.stampText, turn.fate);
            turns.MarkMet();
            record.Flush();
            return Outcome::Taken;
        case Waited::Back:
            return Outcome::Back;
        case Waited::Stop:
            break;
    }
    return Outcome::Stop;
}

// A turn whose time passed before it came (a suspend, a clock stepped on, a disk more than an
// interval behind): counted, never painted. Only a turn of the run's own from its start, met
// for the first time: one before the start (a step back showed it) or already written, passed,
// or recorded is left as it stands.
void PassPassed(const LiveTurn& turn, LiveTurns& turns, Recorder& record, const LiveState& state,
                RunResult& result) {
    if (!turns.BeforeStart() && !turns.MetBefore()) {
        if (turn.fate == StampFate::Written) {
            ++result.skipped;
            record.NotWritten(*state.names, state.stampText, StampFate::Skipped);
        } else {
            record.NotWritten(*state.names, state.stampText, turn.fate);
        }
        turns.MarkMet();
    }
    record.Tick();
}

}  // namespace

void RecordLive(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                FrameFiles& files, Recorder& record, RunView& view, const RunOptions& options,
                LiveTurns& turns, RunResult& result) {
    LiveState state;
    state.floor = turns.StartReading();
    for (;;) {
        if (StopRequested(options)) {
            result.stopped = true;
            return;
        }
        // Every turn takes the clock's time anew: stepped back, the camera goes back with it.
        const std::int64_t now = options.live->now();
        if (now < state.floor) {
            turns.SeekBack(now);
            state.floor = now;
        }
        const LiveTurn* turn = turns.Current();
        // Those passed all at once, by this reading of the clock (a day of them after a step).
        for (; turn != nullptr && turn->at < now; turn = turns.Current()) {
            state.Enter(*turn, settings, root, options, record, result);
            PassPassed(*turn, turns, record, state, result);
            state.floor = turn->at;
            turns.Advance();
        }
        if (turn == nullptr) return;
        state.Enter(*turn, settings, root, options, record, result);
        Outcome outcome = Outcome::Taken;
        if (turn->fate != StampFate::Written) {
            outcome = PassGap(*turn, turns, record, view, options, state, result);
        } else {
            MakeFoldersAhead(turns, now, settings, root, options, files, state);
            const bool again = turns.WrittenBefore();
            outcome = TakeFrame(*turn, settings, writer, files, record, view, options, state,
                                result, again ? StampFate::Rewritten : StampFate::Written);
            if (outcome == Outcome::Taken) {
                if (!result.firstFrame) result.firstFrame = turn->stamp;
                result.lastFrame = turn->stamp;
                turns.MarkWritten();
                ++(again ? result.rewritten : result.written);
                view.StepProgress();
            } else if (outcome == Outcome::Late) {
                PassPassed(*turn, turns, record, state, result);
            }
            record.Flush();
        }
        if (outcome == Outcome::Stop) {
            result.stopped = true;
            return;
        }
        if (outcome == Outcome::Back) continue;  // the clock's time is taken again
        state.floor = turn->at;
        turns.Advance();
    }
}

LiveTurns StartLive(const RunSettings& settings, const RunOptions& options, const std::string& root,
                    FrameFiles& files, std::int64_t& from) {
    // The instant the estimate counted from, when it is still ahead: one count for both.
    const std::int64_t now = options.live->now();
    from = options.liveFrom > now ? options.liveFrom : LiveStart(*options.live);
    // A pattern's first folders take their moments, one a level, before the first frame.
    if (options.names)
        from = std::max(from, LiveStart(*options.live) +
                                  (options.names->FolderLevels() + 1) * kPatternFolderGapNs);
    LiveTurns turns(settings, options.days, from, options.gaps);
    turns.SetStartReading(now);
    turns.SetPassesShareNames(!(options.names && options.names->TellsPassesApart()));
    const LiveTurn* first = turns.NextWritten(0);
    if (first == nullptr) return turns;
    const OutputNames names = NamesOf(*first, settings, root, options, 1);
    // The folders one inside the other, a moment apart, the first a moment after the date folder
    // made at the run's start: a watcher that follows new folders has each in place in time.
    // A step back meanwhile ends the waits: the camera follows it from its first turn.
    do {
        const Waited waited = WaitFor(
            *options.live,
            options.live->now() + (options.names ? kPatternFolderGapNs : kFolderGapNs), now,
            options);
        if (waited == Waited::Stop) return turns;
        if (waited == Waited::Back) break;
    } while (files.MakeOneFolder(names));
    files.MakeFolders(names);
    return turns;
}
