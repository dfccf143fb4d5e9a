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
#include "file_calls.h"
#include "gaps.h"
#include "live_clock.h"
#include "name_pattern.h"
#include "upload_settings.h"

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
    int days = 1;         // consecutive dates from the run's date, the same hours on each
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
    // BMP at disk speed: the writers, each taking whole folders. JPEG and PNG: the threads that
    // paint and encode, one pool for the run, feeding the writers. 0: the cores (RunPlan).
    int jobs = 1;
    int writers = 0;                                // 0: the plan's choice; 1: one, in stamp order
    std::function<int()> cores = [] { return 1; };  // the process may run on; for `jobs` 0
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
    // The frames stored on this server instead of the tree under outputRoot (whose path the
    // names are still given under); `writers` connections at disk speed.
    const UploadSettings* upload = nullptr;
};

// How a run shows and records itself, beside its view.
struct RunShow {
    QLocale locale;                // for the start and end time texts
    // The command line's: a time as the locale's own LC_TIME writes it; unset, the window's
    // long time format of `locale`.
    std::function<QString(const QTime&)> timeText = {};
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
