#include "run.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <vector>

#include "bmp_file.h"
#include "frame_files.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "output_names.h"
#include "painting.h"
#include "time_text.h"

namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;
constexpr std::int64_t kNsPerSecond = 1000 * kNsPerMs;
// A wait never outlasts this, so a stop request that lands on another thread is still seen.
constexpr std::int64_t kLongestWaitNs = 200 * kNsPerMs;
// A live run's folders are made at least this long before the first frame that goes into them,
// so that a watcher that follows new folders has its watch on them in time.
constexpr std::int64_t kFolderLeadNs = kNsPerSecond;

std::int64_t UtcOffsetAt(std::time_t instant) {
    std::tm local{};
    return localtime_r(&instant, &local) != nullptr ? local.tm_gmtoff : 0;
}

// The instants at which the local clock shows a date's stamps, by the zone's rules: none in the
// gap where the clocks spring forward, two (in order) in an hour they fall back over. The zone
// is asked a few times an hour, and for each stamp only in hours near a change.
class LocalInstants {
public:
    explicit LocalInstants(const QDate& date) : m_date(date) {}

    struct Of2 {
        int count = 0;
        std::int64_t ns[2] = {0, 0};
    };

    Of2 Of(const FrameStamp& stamp) {
        if (stamp.hour != m_hour) EnterHour(stamp.hour);
        const std::time_t shown = m_hourShown + stamp.minute * 60 + stamp.second;
        Of2 result;
        if (m_steady) {
            result.count = 1;
            result.ns[0] = (shown - m_offset) * kNsPerSecond;
            return result;
        }
        for (const std::int64_t offset : m_offsets) {
            const std::time_t instant = shown - offset;
            if (instant + UtcOffsetAt(instant) != shown) continue;  // not shown at that offset
            if (result.count > 0 && result.ns[0] == instant * kNsPerSecond) continue;
            result.ns[result.count++] = instant * kNsPerSecond;
            if (result.count == 2) break;
        }
        if (result.count == 2 && result.ns[1] < result.ns[0]) std::swap(result.ns[0], result.ns[1]);
        return result;
    }

private:
    void EnterHour(int hour) {
        m_hour = hour;
        std::tm fields{};
        fields.tm_year = m_date.year() - 1900;
        fields.tm_mon = m_date.month() - 1;
        fields.tm_mday = m_date.day();
        fields.tm_hour = hour;
        m_hourShown = timegm(&fields);  // the clock face's reading, counted as if it were UTC
        // The offsets in force within a day either side; all one: no change near this hour.
        m_offsets = {UtcOffsetAt(m_hourShown - 86400), UtcOffsetAt(m_hourShown),
                     UtcOffsetAt(m_hourShown + 86400)};
        m_steady = m_offsets[0] == m_offsets[1] && m_offsets[1] == m_offsets[2];
        m_offset = m_offsets[1];
    }

    QDate m_date;
    int m_hour = -1;
    std::time_t m_hourShown = 0;
    std::array<std::int64_t, 3> m_offsets{};
    bool m_steady = true;
    std::int64_t m_offset = 0;
};

// One turn of a live run: a stamp of a day and one instant at which the clock shows it.
struct LiveTurn {
    int day = 0;
    FrameStamp stamp;
    std::int64_t at = 0;
};

// A live run's turns from `from` on, over its days, in the order of their instants.
class LiveTurns {
public:
    LiveTurns(const RunSettings& settings, int days, std::int64_t from)
        : m_settings(settings), m_days(days), m_from(from) {
        m_day = Fill(0, m_today);
        m_nextDay = Fill(m_day + 1, m_next);
    }

    // The turn `ahead` turns on from the current one (0, 1), or nullptr past the last.
    const LiveTurn* Peek(std::size_t ahead = 0) const {
        if (m_index + ahead < m_today.size()) return &m_today[m_index + ahead];
        const std::size_t inNext = m_index + ahead - m_today.size();
        return inNext < m_next.size() ? &m_next[inNext] : nullptr;
    }

    void Advance() {
        if (++m_index < m_today.size()) return;
        m_today.swap(m_next);
        m_index = 0;
        m_day = m_nextDay;
        m_nextDay = Fill(m_day + 1, m_next);
    }

private:
    // The turns of the first day from `day` on that has any (a day whose turns are all before
    // `from`, or all in a gap of the clock, has none); that day, or m_days when none has.
    int Fill(int day, std::vector<LiveTurn>& turns) const {
        turns.clear();
        for (; day < m_days; ++day) {
            LocalInstants instants(m_settings.RunDate.addDays(day));
            EnumerateFrameStamps(m_settings, [&](const FrameStamp& stamp) {
                const LocalInstants::Of2 of = instants.Of(stamp);
                for (int i = 0; i < of.count; ++i)
                    if (of.ns[i] >= m_from) turns.push_back({day, stamp, of.ns[i]});
            });
            if (!turns.empty()) break;
        }
        // The hour the clocks fall back over comes twice, its second pass after the first.
        std::stable_sort(turns.begin(), turns.end(),
                         [](const LiveTurn& a, const LiveTurn& b) { return a.at < b.at; });
        return day;
    }

    const RunSettings& m_settings;
    int m_days;
    std::int64_t m_from;
    std::vector<LiveTurn> m_today;
    std::vector<LiveTurn> m_next;
    int m_day = 0;      // of m_today
    int m_nextDay = 0;  // of m_next
    std::size_t m_index = 0;
};

bool StopRequested(const RunOptions& options) {
    return options.stopRequested && options.stopRequested();
}

// Waits for the clock to reach `deadline`: false when a stop was asked for meanwhile.
bool WaitFor(const LiveClock& clock, std::int64_t deadline, const RunOptions& options) {
    for (;;) {
        if (StopRequested(options)) return false;
        const std::int64_t now = clock.now();
        if (now >= deadline) return true;
        clock.sleepUntil(std::min(deadline, now + kLongestWaitNs));
    }
}

// What every frame of a run shares: its raster, caption painter, header and files.
class FrameWriter {
public:
    FrameWriter(const RunSettings& settings, const CaptionGlyphs& glyphs, FrameFiles& files)
        : m_raster(FrameFormatOf(settings).width, FrameFormatOf(settings).height,
                   FrameFormatOf(settings).bitsPerPixel),
          m_caption((PaintFrameBackground(m_raster), m_raster), glyphs),
          m_header(MakeBmpHeader(m_raster)),
          m_files(files) {}

    void Write(OutputNames& names, const FrameStamp& stamp) {
        names.SetStamp(stamp);
        m_caption.Draw(names.Caption());
        m_files.WriteFrameFile(names, m_header, m_raster);
    }

private:
    FrameRaster m_raster;
    FrameCaptionPainter m_caption;
    BmpHeader m_header;
    FrameFiles& m_files;
};

// Every stamp of every day, as fast as the disk takes them.
void WriteAtDiskSpeed(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                      RunView& view, const RunOptions& options, RunResult& result) {
    for (int day = 0; day < options.days && !result.stopped; ++day) {
        OutputNames names(root, settings.RunDate.addDays(day));
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            writer.Write(names, stamp);
            ++result.written;
            view.StepProgress();
            result.stopped = StopRequested(options);
            return !result.stopped;
        });
    }
}

// Makes the folders of `turn` now, ahead of its frame.
void MakeFoldersOf(const LiveTurn& turn, const RunSettings& settings, const std::string& root,
                   FrameFiles& files) {
    OutputNames names(root, settings.RunDate.addDays(turn.day));
    names.SetStamp(turn.stamp);
    files.MakeFolders(names);
}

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

// Each turn's frame written when the clock reaches it, its folders made well ahead.
void RecordLive(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                FrameFiles& files, RunView& view, const RunOptions& options, LiveTurns& turns,
                RunResult& result) {
    std::optional<OutputNames> names;
    int namesDay = -1;
    for (bool first = true; const LiveTurn* turn = turns.Peek(); first = false) {
        // The frame after next goes into new folders: they are made now, an interval and more
        // before it.
        const LiveTurn* next = turns.Peek(1);
        if (next != nullptr && (next->day != turn->day || next->stamp.hour != turn->stamp.hour))
            MakeFoldersOf(*next, settings, root, files);
        const LiveStep step = TakeTurn(*turn, first, options, view, result);
        if (step == LiveStep::Stop) {
            result.stopped = true;
            return;
        }
        if (step == LiveStep::Write) {
            if (turn->day != namesDay) {
                namesDay = turn->day;
                names.emplace(root, settings.RunDate.addDays(turn->day));
            }
            writer.Write(*names, turn->stamp);
            ++result.written;
            view.StepProgress();
        } else {
            ++result.skipped;
        }
        turns.Advance();
        if (StopRequested(options)) {
            result.stopped = true;
            return;
        }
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
        LocalInstants instants(settings.RunDate.addDays(day));
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            const LocalInstants::Of2 of = instants.Of(stamp);
            for (int i = 0; i < of.count; ++i) count += of.ns[i] >= from;
        });
    }
    return count;
}

std::int64_t LiveStart(const LiveClock& clock) { return clock.now() + kFolderLeadNs; }

std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options) {
    return options.live ? CountLiveFrames(settings, options.days, options.liveFrom)
                        : CountFrames(settings) * options.days;
}

namespace {

// A live run's turns from its start: the first frame comes a second or more after its folders
// are made, and after the set-up; the stamps before are not part of the run. `from` is set to
// that start.
LiveTurns StartLive(const RunSettings& settings, const RunOptions& options, const std::string& root,
                    FrameFiles& files, std::int64_t& from) {
    from = std::max(options.liveFrom, LiveStart(*options.live));
    for (;;) {
        LiveTurns turns(settings, options.days, from);
        if (turns.Peek() == nullptr) return turns;
        MakeFoldersOf(*turns.Peek(), settings, root, files);
        const std::int64_t ready = LiveStart(*options.live);
        if (turns.Peek()->at >= ready) return turns;
        from = ready;
    }
}

void ShowProgressFor(RunView& view, std::int32_t frames) {
    view.SetProgressMinimum(0);
    view.SetProgressMaximum(frames);
    view.SetProgressPosition(0);
    view.ShowProgress();
}

}  // namespace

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
    RunResult result;
    {
        // Done with every replaced file (also on a failure) before the run reports anything.
        FrameFiles files(options.fileCalls,
                         options.live ? Publication::WholeOnly : Publication::InPlace);
        files.OpenDateFolder(DateFolderPath(root, settings.RunDate));
        std::int64_t from = 0;
        std::optional<LiveTurns> turns;
        if (options.live) turns.emplace(StartLive(settings, options, root, files, from));
        result.planned = turns ? CountLiveFrames(settings, options.days, from)
                               : CountRunFrames(settings, options);
        ShowProgressFor(view, result.planned);

        FrameWriter writer(settings, glyphs, files);
        if (turns) {
            RecordLive(settings, root, writer, files, view, options, *turns, result);
        } else {
            WriteAtDiskSpeed(settings, root, writer, view, options, result);
        }
        files.Flush();  // also after a stop: every frame counted is at its name
    }

    restoreOnFailure.dismiss();
    view.HideProgress();
    view.RestoreCursor();
    if (result.stopped) return result;
    const QString endText = LongTimeText(view.CurrentTime(), options.locale);
    view.ShowMessage(QStringLiteral("どうでもいいけど"),
                     startText + QStringLiteral(" - ") + endText);
    return result;
}
