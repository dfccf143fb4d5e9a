#pragma once

#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QString>
#include <QTime>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "encoders.h"
#include "frame_files.h"
#include "gaps.h"
#include "name_pattern.h"
#include "live_clock.h"
#include "live_turns.h"
#include "painting.h"
#include "schedule.h"

class Manifest;

// What a run shows on the screen: the progress bar, the busy cursor, the completion message and
// the clock. The window implements it with Qt, the command line on a terminal; tests record the
// calls.
class RunView {
public:
    virtual ~RunView() = default;

    virtual QTime CurrentTime() = 0;
    virtual void SetBusyCursor() = 0;
    virtual void RestoreCursor() = 0;
    virtual void SetProgressMinimum(int value) = 0;
    virtual void SetProgressMaximum(int value) = 0;
    virtual void SetProgressPosition(int value) = 0;
    virtual void ShowProgress() = 0;
    virtual void HideProgress() = 0;
    virtual void StepProgress() = 0;
    // Modal, OK only, no icon; returns when the user has closed it.
    virtual void ShowMessage(const QString& caption, const QString& text) = 0;
    // A live run waits for the clock to reach `next`; `skipped` stamps have passed unwritten,
    // `rewritten` frames were written again (the clock stepped back over them).
    virtual void WaitingFor(const QDateTime& next, std::int32_t skipped, std::int32_t rewritten) {
        (void)next;
        (void)skipped;
        (void)rewritten;
    }
};

// The modification and access times a frame file is given.
enum class FileTimes {
    Write,  // the time it is written
    Stamp,  // its stamp, in local time
};

// What a run writes: beyond the settings' dates, hours, size and depth, these.
struct RunWhat {
    int days = 1;  // consecutive dates from the run's date, the same hours on each
    FrameGaps gaps = {};  // stamps not written: neither counted, nor waited for, nor skipped
    FrameFileFormat fileFormat = FrameFileFormat::Bmp;
    int quality = kDefaultJpegQuality;  // JPEG's
    JpegChroma chroma = JpegChroma::Sub420;
    QFont captionFont;
    FileTimes fileTimes = FileTimes::Write;
    const NamePattern* names = nullptr;  // each frame's path under the root; none: the default
};

// How a run writes it: where, through which calls, on how many threads, at disk speed or live.
struct RunHow {
    std::function<std::string()> outputRoot;  // a folder ending in '/'
    FileCalls fileCalls = SystemFileCalls();
    // At disk speed: the writers, each on a quarter of an hour at a time, and for JPEG and PNG
    // the threads that paint and encode, spread over them. Live: one writer, `jobs` encoding.
    int jobs = 1;
    int writers = 0;  // 0: as many as `jobs`; 1: one, in stamp order
    EncodeCall encode = SystemEncodeCall();
    // A live camera: each frame written when this clock reaches its stamp (local time) and
    // published whole; stamps before `liveFrom` are not part of the run.
    const LiveClock* live = nullptr;
    std::int64_t liveFrom = 0;
    // Checked after each whole frame and while a live run waits: the run then ends there.
    std::function<bool()> stopRequested = {};
    // Asked with the stop request: false when the next frame would leave less than the margin
    // free on the disk (another program filling it, an estimate too low). The run ends there as
    // on a stop, `noRoom` set.
    std::function<bool()> roomLeft = {};
};

// How a run shows and records itself, beside its view.
struct RunShow {
    QLocale locale;                // for the start and end time texts
    Manifest* manifest = nullptr;  // a row for each stamp the run reaches
};

// A run's options, by concern; each member reads as `options.days`, `options.jobs`, ...
// The three that every run names can be given in order.
struct RunOptions : RunWhat, RunHow, RunShow {
    RunOptions() = default;
    RunOptions(std::function<std::string()> root, QLocale texts, QFont caption = {}) {
        outputRoot = std::move(root);
        locale = std::move(texts);
        captionFont = std::move(caption);
    }
};

struct RunResult {
    std::int32_t planned = 0;  // the progress bar's end: for a live run, counted at its start
    bool stopped = false;      // by a stop request, after `written` whole frames
    std::int32_t written = 0;
    std::int32_t skipped = 0;  // live: stamps whose time had passed at their turn
    // Live: frames written again over this run's own, their time shown again by a clock stepped
    // back (not in `written`).
    std::int32_t rewritten = 0;
    bool noRoom = false;  // stopped because roomLeft said so
    // Live: the clock readings of the first and the last frame published, which the completion
    // text shows; none before the first.
    std::optional<FrameStamp> firstFrame;
    std::optional<FrameStamp> lastFrame;
};

// The bytes of an encoded frame of the run, a bound over every caption it paints: the largest
// file over the characters each place of its captions takes, found by a climb, and a little
// more. The estimate holds the run to it.
std::int64_t EncodedFrameBytes(const RunSettings& settings, const RunOptions& options,
                               const CaptionGlyphs& glyphs);
// That in KiB, rounded up: the estimate's figure per frame.
inline std::int64_t EncodedFrameKB(const RunSettings& settings, const RunOptions& options,
                                   const CaptionGlyphs& glyphs) {
    return (EncodedFrameBytes(settings, options, glyphs) + 1023) / 1024;
}

// One whole run: the dated tree under the output root, one frame file (BMP, JPEG or PNG) per
// stamp of the schedule (less the gaps), a manifest row for each stamp it reaches, the progress
// and busy cursor while it lasts, and the "<start> - <end>" message at its end.
// A live run counts its frames again from the moment it starts, after `liveFrom`. A Failure ends
// the run at the frame where it happened: what was written stays, every frame whole, the cursor and
// progress bar are restored, no message is shown. A stop request does the same without one.
RunResult RunFrames(const RunSettings& settings, RunView& view, const RunOptions& options);

// What the run would write, without writing: into `manifest`, a row for each stamp the run would
// reach, "planned" with its frame's bytes (an encoded frame's `encodedBytes`, the estimate's
// bound), or "off" or "dropped" as the gaps say. Finishes the manifest.
void WritePlannedManifest(const RunSettings& settings, const RunOptions& options,
                          std::int64_t encodedBytes, Manifest& manifest);

// What the run would write, without writing: into `manifest`, a row for each stamp the run would
// reach, "planned" with its frame's bytes (an encoded frame's `encodedBytes`, the estimate's
// bound), or "off" or "dropped" as the gaps say. Finishes the manifest.
void WritePlannedManifest(const RunSettings& settings, const RunOptions& options,
                          std::int64_t encodedBytes, Manifest& manifest);

// The frames RunFrames writes for `settings` and `options`: CountFrames times the days, or for a
// live run CountLiveFrames from `liveFrom`, less the gaps. The estimate counts with it too.
std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options);
// Those of the run's `day`th date (0 the first).
std::int32_t CountDateFrames(const RunSettings& settings, const RunOptions& options, int day);
