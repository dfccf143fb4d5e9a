#include "run.h"

#include <QScopeGuard>
#include <optional>

#include "descriptor_budget.h"
#include "encode_pool.h"
#include "frame_files.h"
#include "live_turns.h"
#include "output_names.h"
#include "recorder.h"
#include "run_lock.h"
#include "run_paths.h"
#include "time_text.h"
#include "upload_files.h"

namespace {

void ShowProgressFor(RunView& view, std::int32_t frames) {
    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frames);
    view.SetProgressPosition(0);
    view.ShowProgress();
}

// The frames of a run through their stages, the way its plan has them: live, on the one writer,
// or on several.
void Dispatch(const RunContext& run, FramePublication& files, Recorder& record) {
    const RunOptions& options = run.options;
    if (!options.names) files.OpenDateFolder(DateFolderPath(run.root, run.settings.RunDate));
    std::int64_t from = 0;
    std::optional<LiveTurns> turns;
    if (options.live) turns.emplace(StartLive(run, files, from));
    run.result.planned = turns ? CountLiveFrames(run.settings, options.days, from, options.gaps)
                               : CountRunFrames(run.settings, options);
    ShowProgressFor(run.view, run.result.planned);
    record.Flush();  // a manifest that cannot be written ends the run before its frames

    if (turns) {
        RecordLive(run, files, record, *turns);
    } else if (run.plan.writers > 1) {
        WriteSpans(run);
    } else {
        WriteInOrder(run, files, record);
    }
    files.Flush();  // also after a stop: every frame counted is at its name
}

// The run's pool of encoders, for JPEG and PNG; started before any frame, so a thread that cannot
// start ends the run before it writes.
void StartEncoders(const RunContext& run, std::optional<EncodePool>& pool) {
    const RunOptions& o = run.options;
    if (run.plan.encoders > 0)
        pool.emplace(run.settings, run.glyphs,
                     Encoding{o.fileFormat, o.quality, o.chroma, o.encode}, run.plan.encoders,
                     o.fileCalls.threadStart);
}

// The options with the disk's room looked at wherever a stop is: the run then ends there, as on
// a stop, `noRoom` set.
RunOptions Watched(const RunOptions& options, RunResult& result) {
    RunOptions watched = options;
    watched.stopRequested = [&options, &result] {
        if (options.stopRequested && options.stopRequested()) return true;
        result.noRoom = options.roomLeft && !options.roomLeft();
        return result.noRoom;
    };
    return watched;
}

// The run on disk; done with every replaced file and the manifest (also on a failure) when it
// returns, before the run reports anything.
RunResult WriteRun(const RunSettings& settings, const CaptionGlyphs& glyphs,
                   const std::string& root, RunView& view, const RunOptions& options) {
    RunResult result;
    // Its temporary names told apart from any other run's by the lock it holds meanwhile; an
    // upload's by its token alone, and nothing of it on the local disk.
    std::optional<RunLock> lock;
    if (!options.upload) {
        lock.emplace(root);
        lock->RemoveEnded();
    }
    const RunPlan plan = PlanRun(settings, options, SpareDescriptors());
    SharedFiles disk(options.fileCalls, plan.descriptors,
                     lock ? lock->Token() : options.upload->token,
                     [&lock](std::string_view token) { return lock && lock->IsLive(token); });
    const RunOptions watched = Watched(options, result);
    RunContext run{settings, watched, plan, root, glyphs, disk, view, result};
    const std::unique_ptr<FramePublication> files = PublicationOf(run);
    Recorder record(options.manifest, root, *files);
    try {
        std::optional<EncodePool> encoders;
        StartEncoders(run, encoders);
        if (encoders) run.encoders = &*encoders;
        run.stopAlone = &options.stopRequested;
        Dispatch(run, *files, record);
    } catch (Failure& failure) {
        // The manifest lists the frames that are there; one that cannot be finished is
        // reported too, after the failure that ended the run.
        try {
            record.Finish();
        } catch (const Failure& manifest) {
            failure.SetAlso(manifest);
        }
        throw;
    }
    record.Finish();
    return result;
}

}  // namespace

std::unique_ptr<FramePublication> PublicationOf(const RunContext& run) {
    if (run.options.upload) return std::make_unique<UploadFiles>(*run.options.upload);
    return std::make_unique<FrameFiles>(run.disk, run.plan.publication);
}

RunResult RunFrames(const RunSettings& settings, RunView& view, const RunOptions& options) {
    const auto timeText = [&options](const QTime& time) {
        return options.timeText ? options.timeText(time) : LongTimeText(time, options.locale);
    };
    const QString startText = timeText(view.CurrentTime());
    view.SetBusyCursor();
    // On a failure or a stop the screen is put back as after a finished run.
    auto restoreOnFailure = qScopeGuard([&view] {
        view.HideProgress();
        view.RestoreCursor();
    });

    // Before anything is made on disk: a face that cannot draw the caption refuses the run.
    const CaptionGlyphs glyphs(options.captionFont);
    const std::string root = options.outputRoot();
    const RunResult result = WriteRun(settings, glyphs, root, view, options);

    restoreOnFailure.dismiss();
    view.HideProgress();
    view.RestoreCursor();
    if (result.stopped) return result;
    const QString endText = timeText(view.CurrentTime());
    // A live run's span is that of its frames: it starts a moment after the answer, and a clock
    // stepped meanwhile says nothing of them.
    const auto timeOf = [&](const FrameStamp& s) {
        return timeText(QTime(s.hour, s.minute, s.second));
    };
    view.ShowMessage(QStringLiteral("どうでもいいけど"),
                     result.firstFrame ? timeOf(*result.firstFrame) + QStringLiteral(" - ") +
                                             timeOf(*result.lastFrame)
                                       : startText + QStringLiteral(" - ") + endText);
    return result;
}
