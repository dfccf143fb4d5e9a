#include "run.h"

#include <time.h>

#include <QScopeGuard>
#include <algorithm>
#include <optional>

#include "bmp_file.h"
#include "frame_files.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "time_text.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
// A wait never outlasts this, so a stop request that lands on another thread is still seen.
constexpr std::int64_t kLongestWaitNs = 200 * kNsPerMs;

std::int64_t StampNs(const QDate& date, const FrameStamp& stamp) {
    const QDateTime at(date, QTime(stamp.hour, stamp.minute, stamp.second));
    return at.toMSecsSinceEpoch() * kNsPerMs;
}

// Waits for the clock to reach `deadline`: false when a stop was asked for meanwhile.
bool WaitFor(const LiveClock& clock, std::int64_t deadline, const RunOptions& options) {
    for (;;) {
        if (options.stopRequested && options.stopRequested()) return false;
        const std::int64_t now = clock.now();
        if (now >= deadline) return true;
        clock.sleepUntil(std::min(deadline, now + kLongestWaitNs));
    }
}

}  // namespace

LiveClock SystemLiveClock() {
    return {[] {
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
            },
            [](std::int64_t deadline) {
                // Absolute on the real-time clock: a step of the clock moves the wake-up with it.
                const timespec at{time_t(deadline / 1'000'000'000), long(deadline % 1'000'000'000)};
                clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &at, nullptr);
            }};
}

std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from) {
    std::int32_t count = 0;
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        EnumerateFrameStamps(
            settings, [&](const FrameStamp& stamp) { count += StampNs(date, stamp) >= from; });
    }
    return count;
}

RunResult RunFrames(const RunSettings& settings, std::int32_t frameCount, RunView& view,
                    const RunOptions& options) {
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
    // Done with every replaced file (also on a failure) before the run reports anything.
    std::optional<FrameFiles> files(std::in_place, options.fileCalls,
                                    options.live ? Publication::WholeOnly : Publication::InPlace);
    files->OpenDateFolder(DateFolderPath(root, settings.RunDate));

    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frameCount);
    view.SetProgressPosition(0);
    view.ShowProgress();

    RunResult result;
    {
        const FrameFormat& format = FrameFormatOf(settings);
        FrameRaster raster(format.width, format.height, format.bitsPerPixel);
        PaintFrameBackground(raster);
        FrameCaptionPainter caption(raster, glyphs);
        const BmpHeader header = MakeBmpHeader(raster);

        for (int day = 0; day < options.days && !result.stopped; ++day) {
            const QDate date = settings.RunDate.addDays(day);
            OutputNames names(root, date);
            if (day > 0) files->OpenDateFolder(names.DateFolder());
            EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
                if (options.live) {
                    const std::int64_t at = StampNs(date, stamp);
                    if (at < options.liveFrom) return true;
                    // Each stamp has one turn, after the frame before it. One whose time passed
                    // before its turn (the disk fell behind by more than an interval), or long
                    // before the wait for it ended (a suspend, a clock stepped on), is skipped,
                    // never written late; a clock stepped back only makes the wait longer. (The
                    // first turn comes after the run's set-up, not after a frame.)
                    if (result.written > 0 && options.live->now() > at) {
                        ++result.skipped;
                        return true;
                    }
                    view.WaitingFor(QDateTime::fromMSecsSinceEpoch(at / kNsPerMs), result.skipped);
                    if (!WaitFor(*options.live, at, options)) {
                        result.stopped = true;
                        return false;
                    }
                    if (options.live->now() >= at + kLiveLateNs) {
                        ++result.skipped;
                        return true;
                    }
                }
                names.SetStamp(stamp);
                caption.Draw(names.Caption());
                files->WriteFrameFile(names, header, raster);
                ++result.written;
                view.StepProgress();
                if (options.stopRequested && options.stopRequested()) {
                    result.stopped = true;
                    return false;
                }
                return true;
            });
        }
    }
    files.reset();

    restoreOnFailure.dismiss();
    view.HideProgress();
    view.RestoreCursor();
    if (result.stopped) return result;
    const QString endText = LongTimeText(view.CurrentTime(), options.locale);
    view.ShowMessage(QStringLiteral("どうでもいいけど"),
                     startText + QStringLiteral(" - ") + endText);
    return result;
}
