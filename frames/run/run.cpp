#include "run.h"

#include <QScopeGuard>
#include <optional>

#include "frame_files.h"
#include "live_turns.h"
#include "recorder.h"
#include "run_lock.h"
#include "run_paths.h"
#include "time_text.h"

namespace {

// The run's writers: several only for BMP at disk speed.
int WritersOf(const RunOptions& options) {
    return !options.live && options.fileFormat == FrameFileFormat::Bmp ? options.jobs : 1;
}

void ShowProgressFor(RunView& view, std::int32_t frames) {
    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frames);
    view.SetProgressPosition(0);
    view.ShowProgress();
}

// The frames of a run through their stages, the way its options ask for.
void Dispatch(const RunSettings& settings, const CaptionGlyphs& glyphs, const std::string& root,
              SharedFiles& disk, FrameFiles& files, Recorder& record, RunView& view,
              const RunOptions& options, RunResult& result) {
    if (!options.names) files.OpenDateFolder(DateFolderPath(root, settings.RunDate));
    std::int64_t from = 0;
    std::optional<LiveTurns> turns;
    if (options.live) turns.emplace(StartLive(settings, options, root, files, from));
    result.planned = turns ? CountLiveFrames(settings, options.days, from, options.gaps)
                           : CountRunFrames(settings, options);
    ShowProgressFor(view, result.planned);
    record.Flush();  // a manifest that cannot be written ends the run before its frames

    // Live on one writer; at disk speed on one or several.
    const int writers = options.writers > 0 ? options.writers : options.jobs;
    if (turns) {
        FrameWriter writer(settings, glyphs, files, options);
        RecordLive(settings, root, writer, files, record, view, options, *turns, result);
    } else if (writers > 1) {
        WriteSpansAtDiskSpeed(settings, root, glyphs, disk, view, options, writers, result);
    } else if (options.fileFormat != FrameFileFormat::Bmp) {
        WriteEncodedAtDiskSpeed(settings, root, glyphs, files, record, view, options, result);
    } else {
        FrameWriter writer(settings, glyphs, files, options);
        WriteAtDiskSpeed(settings, root, writer, record, view, options, result);
    }
    files.Flush();  // also after a stop: every frame counted is at its name
}

// The run on disk; done with every replaced file and the manifest (also on a failure) when it
// returns, before the run reports anything.
RunResult WriteRun(const RunSettings& settings, const CaptionGlyphs& glyphs,
                   const std::string& root, RunView& view, const RunOptions& options) {
    RunResult result;
    // Its temporary names told apart from any other run's by the lock it holds meanwhile.
    const RunLock lock(root);
    lock.RemoveEnded();
    SharedFiles disk(options.fileCalls, WritersOf(options), lock.Token(),
                     [&lock](std::string_view token) { return lock.IsLive(token); });
    FrameFiles files(disk, PublicationOf(options));
    Recorder record(options.manifest, root, files);
    // The disk's room is looked at wherever a stop is.
    RunOptions watched = options;
    watched.stopRequested = [&] {
        if (StopRequested(options)) return true;
        result.noRoom = options.roomLeft && !options.roomLeft();
        return result.noRoom;
    };
    try {
        Dispatch(settings, glyphs, root, disk, files, record, view, watched, result);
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

Publication PublicationOf(const RunOptions& options) {
    if (options.live) return Publication::WholeOnly;
    return options.manifest ? Publication::InPlaceDurable : Publication::InPlace;
}

RunResult RunFrames(const RunSettings& settings, RunView& view, const RunOptions& options) {
    const QString startText = LongTimeText(view.CurrentTime(), options.locale);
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
    const QString endText = LongTimeText(view.CurrentTime(), options.locale);
    // A live run's span is that of its frames: it starts a moment after the answer, and a clock
    // stepped meanwhile says nothing of them.
    const auto timeOf = [&](const FrameStamp& s) {
        return LongTimeText(QTime(s.hour, s.minute, s.second), options.locale);
    };
    view.ShowMessage(QStringLiteral("どうでもいいけど"),
                     result.firstFrame ? timeOf(*result.firstFrame) + QStringLiteral(" - ") +
                                             timeOf(*result.lastFrame)
                                       : startText + QStringLiteral(" - ") + endText);
    return result;
}
