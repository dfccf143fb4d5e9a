#include <fcntl.h>
#include <sys/stat.h>

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <optional>

#include "frame_pictures.h"
#include "live_clock.h"
#include "local_instants.h"
#include "run_paths.h"
#include "stamp_times.h"
#include "writer_loop.h"

namespace {

// A wait never outlasts this, so a stop request that lands on another thread, or a clock
// stepped back, is still seen.
constexpr std::int64_t kLongestWaitNs = 200 * kNsPerMs;

// How a wait for the clock ended.
enum class Waited { Reached, Back, Stop };

// Waits for the clock to reach `deadline`: Back as soon as it shows a time before `floor` (the
// last turn taken: the clock was stepped back over it), Stop on a stop request. A stop request
// (and the room check with it) is looked at before each wait, never between the last one and
// what the caller does at the deadline: only the clock is read then.
Waited WaitFor(const LiveClock& clock, std::int64_t deadline, std::int64_t floor,
               const RunContext& run) {
    for (;;) {
        if (run.StopRequested()) return Waited::Stop;
        const std::int64_t now = clock.now();
        if (now < floor) return Waited::Back;
        if (now >= deadline) return Waited::Reached;
        const std::int64_t until = std::min(deadline, now + kLongestWaitNs);
        clock.sleepUntil(until);
        // The last wait ended at the deadline, or early (a signal, a step): looked at again.
        if (until == deadline && clock.now() >= deadline)
            return run.StopAloneRequested() ? Waited::Stop : Waited::Reached;
    }
}

// The names of a live turn's frame, the `counter`th of the run.
OutputNames NamesOf(const LiveTurn& turn, const RunContext& run, std::uint64_t counter) {
    OutputNames names(run.root, run.settings.RunDate.addDays(turn.day),
                      ExtensionOf(run.options.fileFormat), run.options.names);
    names.SetStamp(turn.stamp, turn.at / kNsPerSecond, counter);
    return names;
}

// A pattern's new folders are made one a turn, the nearest frames' first, from as many turns
// ahead as it has levels and two more: each is there a turn or more before a folder appears in
// it, and a frame's last new folder two turns or more before the frame. Whether one was made.
bool LeadFolders(const LiveTurns& turns, const RunContext& run, FramePublication& files,
                 std::uint64_t counter) {
    const std::size_t ahead = std::size_t(run.options.names->FolderLevels()) + 2;
    for (std::size_t j = 1; j <= ahead; ++j) {
        const LiveTurn* turn = turns.NextWritten(j);
        if (turn == nullptr) return false;
        if (files.MakeOneFolder(NamesOf(*turn, run, counter + j))) return true;
    }
    return false;
}

// Between two folders made one inside the other, and between the last and the first frame in it,
// where they are made at once (the start, a step of the clock, a suspend): a watcher that adds a
// watch to each new folder 100 ms after it appears has it in place before anything is made in it.
constexpr std::int64_t kFolderGapNs = 250 * kNsPerMs;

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
    // The clock jumped (a step either way, a suspend): the next frame's missing folders are made
    // one at a time; `levelMadeAt` is when the last folder was, by the steady clock.
    bool jumped = false;
    std::string chainFolder;  // the frame folder whose level was made last since
    std::int64_t levelMadeAt = std::numeric_limits<std::int64_t>::min();

    void Enter(const LiveTurn& turn, const RunContext& run, const Recorder& record) {
        if (turn.day != namesDay) {
            namesDay = turn.day;
            names.emplace(run.root, run.settings.RunDate.addDays(turn.day),
                          ExtensionOf(run.options.fileFormat), run.options.names);
            text.emplace(run.settings.RunDate.addDays(turn.day));
        }
        counter = std::uint64_t(run.result.written) + 1;
        names->SetStamp(turn.stamp, turn.at / kNsPerSecond, counter);
        stampText = record.Wanted() ? text->Of(turn.stamp, turn.at) : "";
    }
};

// The folders of the frames ahead: an hour folder (or a pattern's folder) two frames before its
// first frame; at midnight, the next date's folder an interval and a second and more before
// that.
void MakeFoldersAhead(const LiveTurns& turns, std::int64_t now, const RunContext& run,
                      FramePublication& files, LiveState& state) {
    const RunSettings& settings = run.settings;
    // A jump right after keeps the gap after this folder too.
    if (run.options.names && LeadFolders(turns, run, files, state.counter))
        state.levelMadeAt = run.options.live->Steady();
    if (const LiveTurn* next = turns.NextWritten(1)) {
        const OutputNames ahead = NamesOf(*next, run, state.counter + 1);
        if (ahead.FrameFolder() != state.names->FrameFolder()) files.MakeFolders(ahead);
    }
    const LiveTurn* tomorrow = turns.FirstOfNextDay();
    const std::int64_t lead = (4 * std::int64_t(settings.IntervalSeconds) + 2) * kNsPerSecond;
    if (!run.options.names && tomorrow != nullptr && tomorrow->day != state.dateMadeFor &&
        tomorrow->at - now <= lead) {
        state.dateMadeFor = tomorrow->day;
        files.MakeDateFolder(DateFolderPath(run.root, settings.RunDate.addDays(tomorrow->day)));
    }
}

// What became of a turn: taken (its frame published, or its gap's row), or the frame written
// ahead was too late, or the clock went back, or a stop came.
// Again: the clock is taken anew at the same turn (its folders are being made).
enum class Outcome { Taken, Late, Back, Stop, Again };

// What a live run works with, besides the run's own.
struct Live {
    const RunContext& run;
    FramePublication& files;
    Recorder& record;
    FramePictures& pictures;
    LiveTurns& turns;
    LiveState state;
};

// The current turn's frame: painted, encoded, written and synced under its temporary name now,
// renamed when the clock reaches its stamp, the rename the only call made then.
Outcome TakeFrame(Live& live, const LiveTurn& turn, StampFate fate) {
    const RunContext& run = live.run;
    const LiveClock& clock = *run.options.live;
    const OutputNames& names = *live.state.names;
    live.pictures.Submit(names.Caption(),
                         TimeOf(run.settings.RunDate.addDays(turn.day), turn.stamp,
                                Instant::OfNs(turn.at), true));
    FrameFileParts parts;
    try {
        parts = live.pictures.Take();
    } catch (const Failure& f) {
        throw EncodeFailure(names.FramePath(), f);
    }
    Outcome outcome = Outcome::Taken;
    live.files.BeforeRename([&](std::uint64_t) {
        run.view.WaitingFor(QDateTime::fromMSecsSinceEpoch(turn.at / kNsPerMs), run.result.skipped,
                            run.result.rewritten);
        const Waited waited = WaitFor(clock, turn.at, live.state.floor, run);
        if (waited != Waited::Reached) {
            outcome = waited == Waited::Back ? Outcome::Back : Outcome::Stop;
        } else if (clock.now() >= turn.at + kLiveLateNs) {
            outcome = Outcome::Late;  // a suspend, or a clock stepped on while it waited
        } else {
            live.record.Writing(names, live.state.stampText, live.pictures.Bytes(), fate);
        }
        return outcome == Outcome::Taken;
    });
    FrameFileTag tag{live.record.NextFrame()};
    std::optional<FileTimesOf> times;
    if (const std::optional<Instant> at = FileTimeOf(run.options, Instant::OfNs(turn.at)))
        tag.modified = times.emplace(*at).times;
    try {
        live.files.WriteFrameFile(names, parts, tag);
    } catch (...) {
        live.files.BeforeRename({});
        throw;
    }
    live.files.BeforeRename({});
    return outcome;
}

// A turn in a gap: waited for, its row recorded when its time comes (once in the run).
Outcome PassGap(Live& live, const LiveTurn& turn) {
    const RunContext& run = live.run;
    const LiveTurn* next = live.turns.NextWritten(0);
    run.view.WaitingFor(QDateTime::fromMSecsSinceEpoch((next ? next : &turn)->at / kNsPerMs),
                        run.result.skipped, run.result.rewritten);
    switch (WaitFor(*run.options.live, turn.at, live.state.floor, run)) {
        case Waited::Reached:
            if (!live.turns.MetBefore())
                live.record.NotWritten(*live.state.names, live.state.stampText, turn.fate);
            live.turns.MarkMet();
            live.record.Flush();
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
void PassPassed(Live& live, const LiveTurn& turn) {
    if (!live.turns.BeforeStart() && !live.turns.MetBefore()) {
        if (turn.fate == StampFate::Written) {
            ++live.run.result.skipped;
            live.record.NotWritten(*live.state.names, live.state.stampText, StampFate::Skipped);
        } else {
            live.record.NotWritten(*live.state.names, live.state.stampText, turn.fate);
        }
        live.turns.MarkMet();
    }
    live.record.Tick();
}

// After a jump of the clock, the frame's folders that are missing (a new day, a new year, several
// levels of a pattern) made one at a time, a folder gap after the one above (the start's first
// level too) and a gap before the frame: Again while they are made, Late when this turn comes too
// soon after the last (it is skipped, counted), Taken once the frame may be written.
Outcome FollowFolders(Live& live, const LiveTurn& turn) {
    LiveState& state = live.state;
    if (!state.jumped) return Outcome::Taken;
    const LiveClock& clock = *live.run.options.live;
    std::int64_t since = clock.Steady() - state.levelMadeAt;  // the last folder made
    struct stat info;
    const std::string folder(state.names->FrameFolder());
    if (live.run.options.fileCalls.fstatat(AT_FDCWD, folder.c_str(), &info, 0) != 0) {
        const bool due = since >= kFolderGapNs;
        if (due && !live.files.MakeOneFolder(*state.names)) {
            state.jumped = false;  // none can be made: the frame's write says why
            return Outcome::Taken;
        }
        if (due) {
            state.levelMadeAt = clock.Steady();
            state.chainFolder = folder;
            since = 0;
        }
        const Waited waited =
            WaitFor(clock, clock.now() + kFolderGapNs - since, state.floor, live.run);
        return waited == Waited::Stop ? Outcome::Stop : Outcome::Again;
    }
    state.jumped = false;
    const bool soon = state.chainFolder == folder && turn.at - clock.now() + since < kFolderGapNs;
    state.chainFolder.clear();
    return soon ? Outcome::Late : Outcome::Taken;
}

// A turn of a frame: its folders ahead, its frame, and what it counts as.
Outcome WriteTurn(Live& live, const LiveTurn& turn, std::int64_t now) {
    RunResult& result = live.run.result;
    MakeFoldersAhead(live.turns, now, live.run, live.files, live.state);
    const bool again = live.turns.WrittenBefore();
    const Outcome outcome =
        TakeFrame(live, turn, again ? StampFate::Rewritten : StampFate::Written);
    if (outcome == Outcome::Taken) {
        if (!result.firstFrame) result.firstFrame = turn.stamp;
        result.lastFrame = turn.stamp;
        live.turns.MarkWritten();
        ++(again ? result.rewritten : result.written);
        live.run.view.StepProgress();
    } else if (outcome == Outcome::Late) {
        PassPassed(live, turn);
    }
    live.record.Flush();
    return outcome;
}

}  // namespace

void RecordLive(const RunContext& run, FramePublication& files, Recorder& record, LiveTurns& turns) {
    const std::unique_ptr<FramePictures> pictures = PicturesOf(run);
    Live live{run, files, record, *pictures, turns, {}};
    LiveState& state = live.state;
    state.floor = turns.StartReading();
    state.levelMadeAt = run.options.live->Steady();  // about when the first level was made
    for (;;) {
        if (run.StopRequested()) {
            run.result.stopped = true;
            return;
        }
        // Every turn takes the clock's time anew: stepped back, the camera goes back with it.
        const std::int64_t now = run.options.live->now();
        if (now < state.floor) {
            turns.SeekBack(now);
            state.floor = now;
            state.jumped = true;
        }
        const LiveTurn* turn = turns.Current();
        // Those passed all at once, by this reading of the clock (a day of them after a step).
        for (; turn != nullptr && turn->at < now; turn = turns.Current()) {
            state.Enter(*turn, run, record);
            PassPassed(live, *turn);
            state.floor = turn->at;
            state.jumped = true;
            turns.Advance();
        }
        if (turn == nullptr) return;
        state.Enter(*turn, run, record);
        Outcome outcome = Outcome::Taken;
        if (turn->fate != StampFate::Written) {
            outcome = PassGap(live, *turn);
        } else if ((outcome = FollowFolders(live, *turn)) == Outcome::Taken) {
            outcome = WriteTurn(live, *turn, now);
        } else if (outcome == Outcome::Late) {
            // Too soon after its folders: skipped, the clock not yet at it.
            PassPassed(live, *turn);
            turns.Advance();
            continue;
        }
        if (outcome == Outcome::Stop) {
            run.result.stopped = true;
            return;
        }
        // The clock's time is taken again: stepped back, or a folder made meanwhile.
        if (outcome == Outcome::Back || outcome == Outcome::Again) continue;
        state.floor = turn->at;
        turns.Advance();
    }
}

LiveTurns StartLive(const RunContext& run, FramePublication& files, std::int64_t& from) {
    const RunOptions& options = run.options;
    // The instant the estimate counted from, when it is still ahead: one count for both.
    const std::int64_t now = options.live->now();
    // A pattern's first folders take their moments, one a level, before the first frame.
    from = options.liveFrom > now
               ? options.liveFrom
               : LiveStart(*options.live, options.names ? options.names->FolderLevels() : -1);
    LiveTurns turns(run.settings, options.days, from, options.gaps);
    turns.SetStartReading(now);
    turns.SetPassesShareNames(!(options.names && options.names->TellsPassesApart()));
    const LiveTurn* first = turns.NextWritten(0);
    if (first == nullptr) return turns;
    const OutputNames names = NamesOf(*first, run, 1);
    // The folders one inside the other, a moment apart, the first a moment after the date folder
    // made at the run's start: a watcher that follows new folders has each in place in time.
    // A step back meanwhile ends the waits: the camera follows it, with its folders, from the
    // turn the clock then shows.
    do {
        const Waited waited = WaitFor(
            *options.live,
            options.live->now() + (options.names ? kPatternFolderGapNs : kFolderGapNs), now, run);
        if (waited == Waited::Stop) return turns;
        if (waited == Waited::Back) return turns;
    } while (files.MakeOneFolder(names));
    files.MakeFolders(names);
    return turns;
}
