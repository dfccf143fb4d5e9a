#include "run.h"

#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// A stamp's local time on the real-time clock. The local time zone is asked once an hour, not
// once a stamp: the conversion reads the zone's rules, and clocks change on the hour.
class StampTimes {
public:
    explicit StampTimes(const QDate& date) : m_date(date) {}

    std::int64_t Of(const FrameStamp& stamp) {
        if (stamp.hour != m_hour) {
            m_hour = stamp.hour;
            m_hourNs = QDateTime(m_date, QTime(stamp.hour, 0)).toMSecsSinceEpoch() * kNsPerMs;
        }
        return m_hourNs + (stamp.minute * 60 + stamp.second) * 1000 * kNsPerMs;
    }

private:
    QDate m_date;
    int m_hour = -1;
    std::int64_t m_hourNs = 0;
};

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
    using Clock = std::chrono::system_clock;
    return {[] {
                return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                        Clock::now().time_since_epoch())
                                        .count());
            },
            [](std::int64_t deadline) {
                // An absolute wait on the real-time clock (a futex wait on CLOCK_REALTIME), so a
                // step of the clock moves the wake-up with it. Nothing ever notifies it.
                static std::mutex mutex;
                static std::condition_variable never;
                std::unique_lock lock(mutex);
                never.wait_until(lock,
                                 Clock::time_point(std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::nanoseconds(deadline))));
            }};
}

std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from) {
    std::int32_t count = 0;
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        EnumerateFrameStamps(settings,
                             [&, times = StampTimes(date)](const FrameStamp& stamp) mutable {
                                 count += times.Of(stamp) >= from;
                             });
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
            StampTimes times(date);
            if (day > 0) files->OpenDateFolder(names.DateFolder());
            EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
                if (options.live) {
                    const std::int64_t at = times.Of(stamp);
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
        files->Flush();  // also after a stop: every frame counted is at its name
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
