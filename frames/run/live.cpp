#include <QDateTime>
#include <algorithm>
#include <optional>

#include "live_clock.h"
#include "local_instants.h"
#include "publish_frame.h"
#include "run_paths.h"
#include "stamp_times.h"

namespace {

// A wait never outlasts this, so a stop request that lands on another thread is still seen.
constexpr std::int64_t kLongestWaitNs = 200 * kNsPerMs;

// Waits for the clock to reach `deadline`: false when a stop was asked for meanwhile.
bool WaitFor(const LiveClock& clock, std::int64_t deadline, const RunOptions& options) {
    for (;;) {
        if (StopRequested(options)) return false;
        const std::int64_t now = clock.now();
        if (now >= deadline) return true;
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

// What a live turn comes to once the frame before it is written.
enum class LiveStep { Write, Skip, Stop };

// Each turn comes after the frame before it. One whose time passed before its turn (the disk fell
// behind by more than an interval), or long before the wait for it ended (a suspend, a clock
// stepped on), is skipped, never written late; a clock stepped back only makes the wait longer.
LiveStep TakeTurn(const LiveTurn& turn, bool first, const RunOptions& options, RunView& view,
                  const RunResult& result) {
    if (!first && options.live->now() > turn.at) return LiveStep::Skip;
    view.WaitingFor(QDateTime::fromMSecsSinceEpoch(turn.at / kNsPerMs), result.skipped);
    if (!WaitFor(*options.live, turn.at, options)) return LiveStep::Stop;
    return options.live->now() >= turn.at + kLiveLateNs ? LiveStep::Skip : LiveStep::Write;
}

// A turn in a gap: waited for, its row recorded when its time comes. False on a stop.
bool PassGap(const LiveTurn& turn, const LiveTurns& turns, const OutputNames& names,
             std::string_view stampText, Recorder& record, RunView& view, const RunOptions& options,
             const RunResult& result) {
    const LiveTurn* next = turns.NextWritten(0);
    view.WaitingFor(QDateTime::fromMSecsSinceEpoch((next ? next : &turn)->at / kNsPerMs),
                    result.skipped);
    if (!WaitFor(*options.live, turn.at, options)) return false;
    record.NotWritten(names, stampText, turn.fate);
    record.Flush();
    return true;
}

}  // namespace

void RecordLive(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                FrameFiles& files, Recorder& record, RunView& view, const RunOptions& options,
                LiveTurns& turns, RunResult& result) {
    std::optional<OutputNames> names;
    std::optional<StampText> text;
    int namesDay = -1;
    for (bool first = true; const LiveTurn* turn = turns.Peek(); turns.Advance()) {
        if (turn->day != namesDay) {
            namesDay = turn->day;
            names.emplace(root, settings.RunDate.addDays(turn->day),
                          ExtensionOf(options.fileFormat), options.names);
            text.emplace(settings.RunDate.addDays(turn->day));
        }
        const auto counter = std::uint64_t(result.written) + 1;
        names->SetStamp(turn->stamp, turn->at / kNsPerSecond, counter);
        const std::string_view stampText = record.Wanted() ? text->Of(turn->stamp, turn->at) : "";
        if (turn->fate != StampFate::Written) {
            if (!PassGap(*turn, turns, *names, stampText, record, view, options, result)) {
                result.stopped = true;
                return;
            }
            continue;
        }
        // The next frame goes into new folders: they are made now, an interval and more before
        // it.
        if (options.names) LeadFolders(turns, settings, root, options, files, counter);
        if (const LiveTurn* next = turns.NextWritten(1)) {
            const OutputNames ahead = NamesOf(*next, settings, root, options, counter + 1);
            if (ahead.FrameFolder() != names->FrameFolder()) files.MakeFolders(ahead);
        }
        // Painted and encoded ahead of the clock, published at the stamp.
        writer.Prepare(*names,
                       TimeOf(settings.RunDate.addDays(turn->day), turn->stamp, turn->at, true));
        const LiveStep step = TakeTurn(*turn, first, options, view, result);
        first = false;
        if (step == LiveStep::Stop) {
            result.stopped = true;
            return;
        }
        if (step == LiveStep::Write) {
            PublishFrame(
                record, *names, stampText, writer.Bytes(), FileTimeOf(options, turn->at),
                [&](const FrameFileTag& tag) { writer.Write(*names, tag); },
                [&] {
                    ++result.written;
                    view.StepProgress();
                });
        } else {
            ++result.skipped;
            record.NotWritten(*names, stampText, StampFate::Skipped);
        }
        record.Flush();
        if (StopRequested(options)) {
            result.stopped = true;
            return;
        }
    }
}

LiveTurns StartLive(const RunSettings& settings, const RunOptions& options, const std::string& root,
                    FrameFiles& files, std::int64_t& from) {
    from = std::max(options.liveFrom, LiveStart(*options.live));
    for (;;) {
        LiveTurns turns(settings, options.days, from, options.gaps);
        const LiveTurn* first = turns.NextWritten(0);
        if (first == nullptr) return turns;
        const OutputNames names = NamesOf(*first, settings, root, options, 1);
        // A pattern's folders one inside the other, a moment apart.
        while (options.names && files.MakeOneFolder(names))
            if (!WaitFor(*options.live, options.live->now() + kFolderGapNs, options)) return turns;
        files.MakeFolders(names);
        const std::int64_t ready = LiveStart(*options.live);
        if (first->at >= ready) return turns;
        from = ready;
    }
}
