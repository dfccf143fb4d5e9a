#include "run.h"

#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <ctime>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "bmp_file.h"
#include "encode_pool.h"
#include "frame_files.h"
#include "frame_format.h"
#include "frame_raster.h"
#include "manifest.h"
#include "run_lock.h"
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

    // The instant a frame of the stamp is dated: the first at which the clock shows it; for one
    // the clocks spring forward over, as it reads on the offset before the change.
    std::int64_t Earliest(const FrameStamp& stamp) {
        const Of2 of = Of(stamp);
        if (of.count > 0) return of.ns[0];
        const std::time_t shown = m_hourShown + stamp.minute * 60 + stamp.second;
        return (shown - m_offsets[0]) * kNsPerSecond;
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
    StampFate fate = StampFate::Written;  // or Off, Dropped: a turn only waited for
    std::size_t nextWritten = 0;          // in its day's turns: the first at or after it written
};

// A live run's turns from `from` on, over its days, in the order of their instants.
class LiveTurns {
public:
    LiveTurns(const RunSettings& settings, int days, std::int64_t from, const FrameGaps& gaps)
        : m_settings(settings), m_days(days), m_from(from), m_gaps(gaps) {
        m_day = Fill(0, m_today);
        m_nextDay = Fill(m_day + 1, m_next);
    }

    // The turn `ahead` turns on from the current one (0, 1), or nullptr past the last.
    const LiveTurn* Peek(std::size_t ahead = 0) const {
        if (m_index + ahead < m_today.size()) return &m_today[m_index + ahead];
        const std::size_t inNext = m_index + ahead - m_today.size();
        return inNext < m_next.size() ? &m_next[inNext] : nullptr;
    }

    // The first turn from `ahead` turns on whose frame is written, within this day and the next;
    // nullptr when none is.
    const LiveTurn* NextWritten(std::size_t ahead) const {
        std::size_t at = m_index + ahead;
        if (at < m_today.size()) {
            if (m_today[at].nextWritten < m_today.size()) return &m_today[m_today[at].nextWritten];
            at = m_today.size();
        }
        const std::size_t inNext = at - m_today.size();
        if (inNext >= m_next.size() || m_next[inNext].nextWritten >= m_next.size()) return nullptr;
        return &m_next[m_next[inNext].nextWritten];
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
            const QDate date = m_settings.RunDate.addDays(day);
            LocalInstants instants(date);
            EnumerateFrameStamps(m_settings, [&](const FrameStamp& stamp) {
                const LocalInstants::Of2 of = instants.Of(stamp);
                const StampFate fate = m_gaps.FateOf(date, stamp);
                for (int i = 0; i < of.count; ++i)
                    if (of.ns[i] >= m_from) turns.push_back({day, stamp, of.ns[i], fate, 0});
            });
            if (!turns.empty()) break;
        }
        // The hour the clocks fall back over comes twice, its second pass after the first.
        std::stable_sort(turns.begin(), turns.end(),
                         [](const LiveTurn& a, const LiveTurn& b) { return a.at < b.at; });
        for (std::size_t i = turns.size(), next = turns.size(); i-- > 0;) {
            if (turns[i].fate == StampFate::Written) next = i;
            turns[i].nextWritten = next;
        }
        return day;
    }

    const RunSettings& m_settings;
    int m_days;
    std::int64_t m_from;
    const FrameGaps& m_gaps;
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

// A frame that could not be encoded, named: `ファイル "<path>" (<why>) を作成できません`.
Failure EncodeFailure(const std::string& path, const Failure& why) {
    const QString reason = why.Detail().isEmpty() ? why.Text() : why.Detail();
    return Failure(
        QStringLiteral("ファイル \"%1\" (%2) を作成できません").arg(PathText(path), reason),
        PathText(path) + QStringLiteral(": ") + reason);
}

// What every frame of a run shares: its raster, caption painter, header (or encoder) and
// files. A frame is prepared (painted, encoded), then written.
class FrameWriter {
public:
    FrameWriter(const RunSettings& settings, const CaptionGlyphs& glyphs, FrameFiles& files,
                const RunOptions& options)
        : m_raster(FrameFormatOf(settings).width, FrameFormatOf(settings).height,
                   FrameFormatOf(settings).bitsPerPixel),
          m_caption((PaintFrameBackground(m_raster), m_raster), glyphs),
          m_header(MakeBmpHeader(m_raster)),
          m_files(files),
          m_encode(options.encode) {
        if (options.fileFormat != FrameFileFormat::Bmp)
            m_encoder.emplace(options.fileFormat, options.quality);
        for (const iovec& part : FrameFilePartsOf(m_header, m_raster)) m_bmpBytes += part.iov_len;
    }

    // The frame of `names`' stamp, taken at `time`.
    void Prepare(const OutputNames& names, const StampTime& time) {
        m_caption.Draw(names.Caption());
        if (!m_encoder) return;
        try {
            m_encode(*m_encoder, m_raster, time, m_file);
        } catch (const Failure& f) {
            throw EncodeFailure(names.FramePath(), f);
        }
    }
    void Write(const OutputNames& names, const FrameFileTag& tag) {
        if (!m_encoder) return m_files.WriteFrameFile(names, m_header, m_raster, tag);
        m_files.WriteFrameFile(names, {{{m_file.data(), m_file.size()}, {nullptr, 0}}}, tag);
    }
    // Of the frame prepared.
    std::int64_t Bytes() const {
        return std::int64_t(m_encoder ? m_file.size() : m_bmpBytes);
    }
    bool Encodes() const { return m_encoder.has_value(); }

private:
    FrameRaster m_raster;
    FrameCaptionPainter m_caption;
    BmpHeader m_header;
    FrameFiles& m_files;
    EncodeCall m_encode;
    std::optional<FrameEncoder> m_encoder;
    std::vector<std::uint8_t> m_file;
    std::size_t m_bmpBytes = 0;
};

// A stamp of `date` at `instant` (seconds) as a frame file records it; with the zone's offset
// in a live run.
StampTime TimeOf(const QDate& date, const FrameStamp& stamp, std::int64_t instantNs, bool live) {
    StampTime time;
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    time.hour = stamp.hour;
    time.minute = stamp.minute;
    time.second = stamp.second;
    time.instant = instantNs / kNsPerSecond;
    time.offsetKnown = live;
    if (live) time.offsetSeconds = std::int32_t(UtcOffsetAt(std::time_t(time.instant)));
    return time;
}

// A stamp as ISO 8601 local time, "2024-03-15T10:00:05", with the zone's offset ("+09:00") in a
// live run, where the same clock reading may come twice.
class StampText {
public:
    explicit StampText(const QDate& date) {
        std::snprintf(m_text, sizeof m_text, "%04d-%02d-%02dT", date.year(), date.month(),
                      date.day());
    }

    std::string_view Of(const FrameStamp& stamp) {
        std::snprintf(m_text + kTimeAt, sizeof m_text - kTimeAt, "%02d:%02d:%02d", stamp.hour,
                      stamp.minute, stamp.second);
        return {m_text, kTimeAt + 8};
    }

    std::string_view Of(const FrameStamp& stamp, std::int64_t atNs) {
        Of(stamp);
        const std::int64_t offset = UtcOffsetAt(std::time_t(atNs / kNsPerSecond));
        const std::int64_t minutes = (offset < 0 ? -offset : offset) / 60;
        std::snprintf(m_text + kTimeAt + 8, sizeof m_text - kTimeAt - 8, "%c%02d:%02d",
                      offset < 0 ? '-' : '+', int(minutes / 60), int(minutes % 60));
        return {m_text, kTimeAt + 14};
    }

private:
    static constexpr std::size_t kTimeAt = 11;  // after "yyyy-mm-ddT"
    char m_text[40] = {};
};

// A frame's access and modification times, both at an instant (before 1970 too).
struct FileTimesOf {
    FileTime times[2];
    explicit FileTimesOf(std::int64_t ns) {
        std::int64_t seconds = ns / kNsPerSecond;
        std::int64_t rest = ns % kNsPerSecond;
        if (rest < 0) {
            --seconds;
            rest += kNsPerSecond;
        }
        times[0] = times[1] = {std::time_t(seconds), long(rest)};
    }
};

// The manifest's side of a run: a row for each stamp it reaches, a frame's row once the frame is
// at its name.
class Recorder {
public:
    Recorder(Manifest* manifest, const std::string& root, FrameFiles& files)
        : m_manifest(manifest), m_rootLength(root.size()) {
        if (m_manifest)
            files.OnPublished([manifest](std::uint64_t frame) { manifest->Published(frame); });
    }

    bool Wanted() const { return m_manifest != nullptr; }

    void NotWritten(const OutputNames& names, std::string_view stamp, StampFate fate) {
        if (m_manifest) m_manifest->Row(Relative(names), stamp, 0, fate);
    }
    // The number of the frame about to be written, its row waiting for it.
    std::uint64_t Writing(const OutputNames& names, std::string_view stamp, std::int64_t bytes) {
        const std::uint64_t frame = m_frames++;
        if (m_manifest) m_manifest->Row(Relative(names), stamp, bytes, StampFate::Written, frame);
        return frame;
    }
    void Tick() {
        if (m_manifest) m_manifest->Tick();
    }
    void Flush() {
        if (m_manifest) m_manifest->Flush();
    }
    void Finish() {
        if (m_manifest) m_manifest->Finish();
    }

private:
    std::string_view Relative(const OutputNames& names) const {
        return std::string_view(names.FramePath()).substr(m_rootLength);
    }

    Manifest* m_manifest;
    std::size_t m_rootLength;
    std::uint64_t m_frames = 0;
};

// The minutes of each hour a writer takes: all, or one span of several writers'.
struct Minutes {
    int from = 0;
    int to = 60;
};

// A manifest lists a frame only once it is durable; a live frame is whole at its name.
Publication PublicationOf(const RunOptions& options) {
    if (options.live) return Publication::WholeOnly;
    return options.manifest ? Publication::InPlaceDurable : Publication::InPlace;
}

// The run's writers: several only for BMP at disk speed.
int WritersOf(const RunOptions& options) {
    return !options.live && options.fileFormat == FrameFileFormat::Bmp ? options.jobs : 1;
}

// One date's stamps of `settings` within `minutes`, as fast as the disk takes them; `written()`
// after each frame, and the run goes on while `goesOn()` says so. False once it stops.
template <typename Written, typename GoesOn>
bool WriteDate(const RunSettings& settings, const QDate& date, const std::string& root,
               FrameWriter& writer, Recorder& record, const RunOptions& options,
               Written&& written, GoesOn&& goesOn, Minutes minutes = {}) {
    const bool stampTimes = options.fileTimes == FileTimes::Stamp;
    OutputNames names(root, date, ExtensionOf(options.fileFormat));
    LocalInstants instants(date);
    StampText text(date);
    bool going = true;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        if (stamp.minute < minutes.from || stamp.minute >= minutes.to) return true;
        names.SetStamp(stamp);
        const std::string_view stampText = record.Wanted() ? text.Of(stamp) : "";
        const StampFate fate =
            options.gaps.Any() ? options.gaps.FateOf(date, stamp) : StampFate::Written;
        if (fate != StampFate::Written) {
            record.NotWritten(names, stampText, fate);
            record.Tick();
            return true;
        }
        writer.Prepare(names, {});
        FrameFileTag tag{record.Writing(names, stampText, writer.Bytes())};
        std::optional<FileTimesOf> times;
        if (stampTimes) tag.modified = times.emplace(instants.Earliest(stamp)).times;
        writer.Write(names, tag);
        written();
        record.Tick();
        going = goesOn();
        return going;
    });
    return going;
}

// Every stamp of every day, as fast as the disk takes them.
void WriteAtDiskSpeed(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                      Recorder& record, RunView& view, const RunOptions& options,
                      RunResult& result) {
    for (int day = 0; day < options.days && !result.stopped; ++day) {
        WriteDate(
            settings, settings.RunDate.addDays(day), root, writer, record, options,
            [&] {
                ++result.written;
                view.StepProgress();
            },
            [&] { return !(result.stopped = StopRequested(options)); });
    }
}

// BMP on several writers: each takes the next quarter of an hour of the schedule, with its own
// folders, files and raster; the progress and the stop are the run's, here. A failure in any
// writer ends the run (the others end after the frame they are writing). The manifest's rows of
// each quarter are taken in in the schedule's order, once the quarters before it are done.
void WriteSpansAtDiskSpeed(const RunSettings& settings, const std::string& root,
                           const CaptionGlyphs& glyphs, SharedFiles& disk, RunView& view,
                           const RunOptions& options, RunResult& result) {
    constexpr int kSpanMinutes = 15;
    struct Span {
        int day;
        std::uint8_t hour;
        int minute;
        std::string rows;  // its manifest rows, once it is done
        bool done = false;
    };
    std::vector<Span> spans;
    for (int day = 0; day < options.days; ++day)
        for (int hour = settings.StartHour; hour < settings.EndHour; ++hour)
            for (int minute = 0; minute < 60; minute += kSpanMinutes)
                spans.push_back({day, std::uint8_t(hour), minute, {}});
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;      // spans handed out
    std::size_t finished = 0;  // of those, done
    std::exception_ptr failure;
    std::atomic<bool> stop = false;
    std::atomic<std::int32_t> written = 0;
    const auto fail = [&](std::exception_ptr error) {  // under the lock
        if (!failure) failure = error;
        stop = true;
    };
    const auto writeSpans = [&] {
        try {
            FrameFiles files(disk, PublicationOf(options));
            FrameWriter writer(settings, glyphs, files, options);
            for (;;) {
                std::size_t index;
                {
                    std::lock_guard lock(mutex);
                    if (stop || next == spans.size()) return;
                    index = next++;
                }
                Span& span = spans[index];
                RunSettings one = settings;
                one.StartHour = span.hour;
                one.EndHour = std::uint8_t(span.hour + 1);
                char* rows = nullptr;
                std::size_t size = 0;
                FILE* stream = options.manifest ? open_memstream(&rows, &size) : nullptr;
                std::optional<Manifest> part;
                if (stream != nullptr) part.emplace(stream, QString(), [] { return 0; }, false);
                Recorder record(part ? &*part : nullptr, root, files);
                const auto done = [&] {
                    files.OnPublished({});
                    if (part) {
                        part->Finish();
                        std::fclose(stream);
                    }
                    std::lock_guard lock(mutex);
                    if (rows != nullptr) span.rows.assign(rows, size);
                    std::free(rows);
                    span.done = true;
                    ++finished;
                    changed.notify_all();
                };
                try {
                    WriteDate(
                        one, settings.RunDate.addDays(span.day), root, writer, record, options,
                        [&] { written.fetch_add(1, std::memory_order_relaxed); },
                        [&] { return !stop; }, {span.minute, span.minute + kSpanMinutes});
                    files.Flush();
                } catch (...) {
                    done();
                    throw;
                }
                done();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            fail(std::current_exception());
            changed.notify_all();
        }
    };
    std::vector<std::thread> writers;
    for (int i = 0; i < std::min<int>(options.jobs, int(spans.size())); ++i)
        writers.emplace_back(writeSpans);
    std::int32_t shown = 0;
    std::size_t taken = 0;  // spans whose rows are in the manifest
    // Spans are handed out in order, so once all handed out are done, every one done is taken.
    const auto catchUp = [&] {
        for (const std::int32_t now = written; shown < now; ++shown) view.StepProgress();
        try {
            for (; taken < spans.size() && spans[taken].done; ++taken) {
                if (!options.manifest) continue;
                options.manifest->Append(spans[taken].rows);
                std::string().swap(spans[taken].rows);
            }
            if (options.manifest) options.manifest->Tick();
        } catch (const Failure&) {
            fail(std::current_exception());  // the manifest: the writers end after their frame
        }
    };
    {
        std::unique_lock lock(mutex);
        while (finished < next || (!stop && next < spans.size())) {
            // The progress is looked at a few times a second, not woken for by every frame.
            changed.wait_for(lock, std::chrono::milliseconds(20));
            if (!stop && StopRequested(options)) result.stopped = stop = true;
            catchUp();
        }
        catchUp();
    }
    for (std::thread& writer : writers) writer.join();
    result.written = written;
    if (failure) std::rethrow_exception(failure);
}

// Every stamp of every day as fast as the disk takes them, painted and encoded ahead on the pool's
// threads, written here in stamp order. A stamp's row, file time and progress come with its
// write, so a stop or a failure leaves nothing counted that is not there.
void WriteEncodedAtDiskSpeed(const RunSettings& settings, const std::string& root,
                             const CaptionGlyphs& glyphs, FrameFiles& files, Recorder& record,
                             RunView& view, const RunOptions& options, RunResult& result) {
    // A stamp reached: a frame on its way through the pool, or a row only.
    struct Reached {
        int day;
        FrameStamp stamp;
        StampFate fate;
        std::int64_t instant;
    };
    const char* extension = ExtensionOf(options.fileFormat);
    EncodePool pool(settings, glyphs, options.fileFormat, options.quality, options.jobs,
                    options.encode);
    std::deque<Reached> reached;
    std::vector<std::uint8_t> file;
    int writingDay = -1;
    std::optional<OutputNames> names;
    std::optional<StampText> text;
    // The oldest stamp reached: its frame written, or its row; false once the run stops.
    const auto settle = [&] {
        const Reached next = reached.front();
        reached.pop_front();
        if (next.day != writingDay) {
            writingDay = next.day;
            names.emplace(root, settings.RunDate.addDays(next.day), extension);
            text.emplace(settings.RunDate.addDays(next.day));
        }
        names->SetStamp(next.stamp);
        const std::string_view stampText = record.Wanted() ? text->Of(next.stamp) : "";
        if (next.fate != StampFate::Written) {
            record.NotWritten(*names, stampText, next.fate);
            record.Tick();
            return true;
        }
        try {
            pool.Take(file);
        } catch (const Failure& f) {
            throw EncodeFailure(names->FramePath(), f);
        }
        FrameFileTag tag{record.Writing(*names, stampText, std::int64_t(file.size()))};
        std::optional<FileTimesOf> times;
        if (options.fileTimes == FileTimes::Stamp) tag.modified = times.emplace(next.instant).times;
        files.WriteFrameFile(*names, {{{file.data(), file.size()}, {nullptr, 0}}}, tag);
        ++result.written;
        view.StepProgress();
        record.Tick();
        result.stopped = StopRequested(options);
        return !result.stopped;
    };
    for (int day = 0; day < options.days && !result.stopped; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        OutputNames captions(root, date, extension);
        LocalInstants instants(date);
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            const StampFate fate =
                options.gaps.Any() ? options.gaps.FateOf(date, stamp) : StampFate::Written;
            if (fate == StampFate::Written) {
                while (pool.Full())
                    if (!settle()) return false;
                const std::int64_t instant = instants.Earliest(stamp);
                captions.SetStamp(stamp);
                pool.Submit(captions.Caption(), TimeOf(date, stamp, instant, false));
                reached.push_back({day, stamp, fate, instant});
            } else {
                reached.push_back({day, stamp, fate, 0});
            }
            // Rows wait only for the frames before them.
            while (!reached.empty() && reached.front().fate != StampFate::Written)
                if (!settle()) return false;
            return true;
        });
    }
    while (!result.stopped && !reached.empty()) settle();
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

// Each turn's frame written when the clock reaches it, its folders made well ahead. Through a
// gap the run waits, each stamp of it recorded when its time comes.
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
                          ExtensionOf(options.fileFormat));
            text.emplace(settings.RunDate.addDays(turn->day));
        }
        names->SetStamp(turn->stamp);
        const std::string_view stampText = record.Wanted() ? text->Of(turn->stamp, turn->at) : "";
        if (turn->fate != StampFate::Written) {
            const LiveTurn* next = turns.NextWritten(0);
            view.WaitingFor(QDateTime::fromMSecsSinceEpoch((next ? next : turn)->at / kNsPerMs),
                            result.skipped);
            if (!WaitFor(*options.live, turn->at, options)) {
                result.stopped = true;
                return;
            }
            record.NotWritten(*names, stampText, turn->fate);
            record.Flush();
            continue;
        }
        // The next frame goes into new folders: they are made now, an interval and more before
        // it.
        const LiveTurn* next = turns.NextWritten(1);
        if (next != nullptr && (next->day != turn->day || next->stamp.hour != turn->stamp.hour))
            MakeFoldersOf(*next, settings, root, files);
        // Painted and encoded ahead of the clock, published at the stamp.
        writer.Prepare(*names, TimeOf(settings.RunDate.addDays(turn->day), turn->stamp, turn->at,
                                      true));
        const LiveStep step = TakeTurn(*turn, first, options, view, result);
        first = false;
        if (step == LiveStep::Stop) {
            result.stopped = true;
            return;
        }
        if (step == LiveStep::Write) {
            FrameFileTag tag{record.Writing(*names, stampText, writer.Bytes())};
            std::optional<FileTimesOf> times;
            if (options.fileTimes == FileTimes::Stamp)
                tag.modified = times.emplace(turn->at).times;
            writer.Write(*names, tag);
            ++result.written;
            view.StepProgress();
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

std::int32_t CountLiveFrames(const RunSettings& settings, int days, std::int64_t from,
                             const FrameGaps& gaps) {
    std::int32_t count = 0;
    for (int day = 0; day < days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        LocalInstants instants(date);
        EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
            if (gaps.Any() && gaps.FateOf(date, stamp) != StampFate::Written) return;
            const LocalInstants::Of2 of = instants.Of(stamp);
            for (int i = 0; i < of.count; ++i) count += of.ns[i] >= from;
        });
    }
    return count;
}

std::int64_t LiveStart(const LiveClock& clock) { return clock.now() + kFolderLeadNs; }

std::int32_t CountDateFrames(const RunSettings& settings, const RunOptions& options, int day) {
    RunSettings date = settings;
    date.RunDate = settings.RunDate.addDays(day);
    if (options.live) return CountLiveFrames(date, 1, options.liveFrom, options.gaps);
    if (!options.gaps.Any()) return CountFrames(settings);
    std::int32_t count = 0;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        count += options.gaps.FateOf(date.RunDate, stamp) == StampFate::Written;
    });
    return count;
}

std::int64_t EncodedFrameBytes(const RunSettings& settings, const RunOptions& options,
                               const CaptionGlyphs& glyphs) {
    // A caption's width is its date's and its time's: the widest of each.
    const auto widest = [&](std::string& best, std::string_view candidate) {
        if (best.empty() || glyphs.TextWidth(candidate) > glyphs.TextWidth(best))
            best.assign(candidate);
    };
    std::string date, time;
    for (int day = 0; day < options.days; ++day) {
        OutputNames names("", settings.RunDate.addDays(day));
        widest(date, names.Caption().substr(0, 9));
    }
    // A compressed frame grows with the ink of its figures too: a few stamps spread over the
    // schedule beside the widest, and the largest of them.
    constexpr std::int32_t kSamples = 24;
    const std::int32_t stamps = CountFrames(settings);
    std::vector<std::string> times;
    OutputNames names("", settings.RunDate);
    std::int32_t index = 0;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        names.SetStamp(stamp);
        widest(time, names.Caption().substr(9));
        if (index++ % std::max(stamps / kSamples, 1) == 0)
            times.emplace_back(names.Caption().substr(9));
    });
    times.push_back(time);
    const FrameFormat& format = FrameFormatOf(settings);
    FrameRaster raster(format.width, format.height, format.bitsPerPixel);
    PaintFrameBackground(raster);
    FrameEncoder encoder(options.fileFormat, options.quality);
    const StampTime stamp = TimeOf(settings.RunDate, {}, 0, options.live != nullptr);
    std::vector<std::uint8_t> file;
    std::size_t largest = 0;
    for (const std::string& sample : times) {
        DrawFrameCaption(raster, glyphs, date + sample);
        encoder.Encode(raster, stamp, file);
        largest = std::max(largest, file.size());
    }
    return std::int64_t(largest);
}

std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options) {
    std::int32_t count = 0;
    for (int day = 0; day < options.days; ++day) count += CountDateFrames(settings, options, day);
    return count;
}

namespace {

// A live run's turns from its start: the first frame comes a second or more after its folders
// are made, and after the set-up; the stamps before are not part of the run. `from` is set to
// that start.
LiveTurns StartLive(const RunSettings& settings, const RunOptions& options, const std::string& root,
                    FrameFiles& files, std::int64_t& from) {
    from = std::max(options.liveFrom, LiveStart(*options.live));
    for (;;) {
        LiveTurns turns(settings, options.days, from, options.gaps);
        const LiveTurn* first = turns.NextWritten(0);
        if (first == nullptr) return turns;
        MakeFoldersOf(*first, settings, root, files);
        const std::int64_t ready = LiveStart(*options.live);
        if (first->at >= ready) return turns;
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
        // Its temporary names told apart from any other run's by the lock it holds meanwhile.
        const RunLock lock(root);
        lock.RemoveEnded();
        // Done with every replaced file (also on a failure) before the run reports anything.
        SharedFiles disk(options.fileCalls, WritersOf(options), lock.Token(),
                         [&lock](std::string_view token) { return lock.IsLive(token); });
        FrameFiles files(disk, PublicationOf(options));
        Recorder record(options.manifest, root, files);
        try {
            files.OpenDateFolder(DateFolderPath(root, settings.RunDate));
            std::int64_t from = 0;
            std::optional<LiveTurns> turns;
            if (options.live) turns.emplace(StartLive(settings, options, root, files, from));
            result.planned = turns ? CountLiveFrames(settings, options.days, from, options.gaps)
                                   : CountRunFrames(settings, options);
            ShowProgressFor(view, result.planned);
            record.Flush();  // a manifest that cannot be written ends the run before its frames

            FrameWriter writer(settings, glyphs, files, options);
            if (turns) {
                RecordLive(settings, root, writer, files, record, view, options, *turns, result);
            } else if (!writer.Encodes() && options.jobs > 1) {
                WriteSpansAtDiskSpeed(settings, root, glyphs, disk, view, options, result);
            } else if (writer.Encodes()) {
                WriteEncodedAtDiskSpeed(settings, root, glyphs, files, record, view, options,
                                        result);
            } else {
                WriteAtDiskSpeed(settings, root, writer, record, view, options, result);
            }
            files.Flush();  // also after a stop: every frame counted is at its name
        } catch (const Failure&) {
            // The manifest lists the frames that are there; the failure that ended the run is
            // the one reported.
            try {
                record.Finish();
            } catch (const Failure&) {
            }
            throw;
        }
        record.Finish();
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
