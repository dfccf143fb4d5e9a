#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "encoded_writer.h"
#include "manifest.h"
#include "run_paths.h"
#include "write_date.h"

namespace {

constexpr int kSpanMinutes = 15;

// A quarter of an hour of one day of the schedule (or a minute, below), taken by one writer.
struct Span {
    int day;
    std::uint8_t hour;
    int minute;
    std::string rows;  // its manifest rows, once it is done
    bool done = false;
    std::uint64_t counter = 0;  // the frames of the spans before it
    int minutes = kSpanMinutes;
};

// A span's minutes: a quarter of an hour, or one where a names pattern's folders change within
// the quarter, so that a span's frames share their folders.
int SpanMinutes(const RunOptions& options) {
    const unsigned changing = kUsesMinute | kUsesSecond | kUsesInstant | kUsesCounter;
    return options.names && (options.names->FolderUses() & changing) ? 1 : kSpanMinutes;
}

// Each span's count of the frames written before it, for the names' frame counter.
void CountBefore(const RunSettings& settings, const RunOptions& options, std::vector<Span>& spans) {
    std::uint64_t before = 0;
    for (Span& span : spans) {
        span.counter = before;
        RunSettings one = settings;
        one.StartHour = span.hour;
        one.EndHour = std::uint8_t(span.hour + 1);
        const QDate date = settings.RunDate.addDays(span.day);
        EnumerateFrameStamps(one, [&](const FrameStamp& stamp) {
            if (stamp.minute < span.minute || stamp.minute >= span.minute + span.minutes) return;
            before += !options.gaps.Any() || options.gaps.FateOf(date, stamp) == StampFate::Written;
        });
    }
}

// A span's manifest rows, kept in memory until the run takes them in.
struct SpanRows {
    char* rows = nullptr;
    std::size_t size = 0;
    FILE* stream = nullptr;
    std::optional<Manifest> part;

    explicit SpanRows(bool wanted) {
        stream = wanted ? open_memstream(&rows, &size) : nullptr;
        if (stream != nullptr)
            part.emplace(
                stream, QString(), [] { return 0; }, false);
    }
    Manifest* Rows() { return part ? &*part : nullptr; }
};

// One span's stamps written by one writer: `settings` its hour, `minutes` its quarter,
// `counter` the frames written before each of them.
using SpanWrite = std::function<void(const RunSettings& settings, const QDate& date,
                                     Recorder& record, std::uint64_t& counter, Minutes minutes)>;

class SeveralWriters {
public:
    SeveralWriters(const RunSettings& settings, const std::string& root,
                   const CaptionGlyphs& glyphs, SharedFiles& disk, RunView& view,
                   const RunOptions& options)
        : m_settings(settings),
          m_root(root),
          m_glyphs(glyphs),
          m_disk(disk),
          m_view(view),
          m_options(options) {
        for (int day = 0; day < options.days; ++day)
            for (int hour = settings.StartHour; hour < settings.EndHour; ++hour)
                for (int minute = 0; minute < 60; minute += SpanMinutes(options))
                    m_spans.push_back({day, std::uint8_t(hour), minute, {}, false, 0,
                                       SpanMinutes(options)});
        if (options.names && (options.names->Uses() & kUsesCounter))
            CountBefore(settings, options, m_spans);
    }

    void Run(int writers, int encoders, RunResult& result);

private:
    void WriteSpans(int encoders);
    void TakeSpans(FrameFiles& files, const SpanWrite& write);
    void WriteSpan(Span& span, FrameFiles& files, const SpanWrite& write);
    void Done(Span& span, FrameFiles& files, SpanRows& rows);
    void Watch(RunResult& result);
    void CatchUp();
    void Fail(std::exception_ptr error) {  // under the lock
        if (!m_failure) m_failure = error;
        m_stop = true;
    }

    const RunSettings& m_settings;
    const std::string& m_root;
    const CaptionGlyphs& m_glyphs;
    SharedFiles& m_disk;  // one sync thread, pool and descriptor budget for all writers
    RunView& m_view;
    const RunOptions& m_options;
    std::vector<Span> m_spans;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_next = 0;      // spans handed out
    std::size_t m_finished = 0;  // of those, done
    std::exception_ptr m_failure;
    std::atomic<bool> m_stop = false;
    std::atomic<std::int32_t> m_written = 0;
    std::int32_t m_shown = 0;
    std::size_t m_taken = 0;  // spans whose rows are in the manifest
};

void SeveralWriters::Run(int writers, int encoders, RunResult& result) {
    std::vector<std::thread> threads;
    for (int i = 0; i < std::min<int>(writers, int(m_spans.size())); ++i)
        threads.emplace_back([this, encoders] { WriteSpans(encoders); });
    Watch(result);
    for (std::thread& thread : threads) thread.join();
    result.written = m_written;
    if (m_failure) std::rethrow_exception(m_failure);
}

// One writer, with its own files and raster or encoders: spans in turn until none is left or the
// run stops.
void SeveralWriters::WriteSpans(int encoders) {
    try {
        FrameFiles files(m_disk, PublicationOf(m_options));
        const std::function<void()> written = [this] {
            m_written.fetch_add(1, std::memory_order_relaxed);
        };
        const std::function<bool()> goesOn = [this] { return !m_stop; };
        if (m_options.fileFormat == FrameFileFormat::Bmp) {
            FrameWriter writer(m_settings, m_glyphs, files, m_options);
            TakeSpans(files, [&](const RunSettings& one, const QDate& date, Recorder& record,
                                 std::uint64_t& counter, Minutes minutes) {
                WriteDate(one, date, m_root, writer, record, m_options, counter, written, goesOn,
                          minutes);
            });
        } else {
            EncodedWriter writer(m_settings, m_glyphs, m_options, encoders);
            TakeSpans(files, [&](const RunSettings& one, const QDate& date, Recorder& record,
                                 std::uint64_t& counter, Minutes minutes) {
                writer.WriteDate(one, date, m_root, files, record, m_options, counter, written,
                                 goesOn, minutes);
            });
        }
    } catch (...) {
        std::lock_guard lock(m_mutex);
        Fail(std::current_exception());
        m_changed.notify_all();
    }
}

void SeveralWriters::TakeSpans(FrameFiles& files, const SpanWrite& write) {
    for (;;) {
        std::size_t index;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop || m_next == m_spans.size()) return;
            index = m_next++;
        }
        WriteSpan(m_spans[index], files, write);
    }
}

void SeveralWriters::WriteSpan(Span& span, FrameFiles& files, const SpanWrite& write) {
    RunSettings one = m_settings;
    one.StartHour = span.hour;
    one.EndHour = std::uint8_t(span.hour + 1);
    SpanRows rows(m_options.manifest != nullptr);
    Recorder record(rows.Rows(), m_root, files);
    try {
        std::uint64_t counter = span.counter;
        write(one, m_settings.RunDate.addDays(span.day), record, counter,
              {span.minute, span.minute + span.minutes});
        files.Flush();
    } catch (...) {
        Done(span, files, rows);
        throw;
    }
    Done(span, files, rows);
}

void SeveralWriters::Done(Span& span, FrameFiles& files, SpanRows& rows) {
    files.OnPublished({});
    if (rows.part) {
        rows.part->Finish();
        std::fclose(rows.stream);
    }
    std::lock_guard lock(m_mutex);
    if (rows.rows != nullptr) span.rows.assign(rows.rows, rows.size);
    std::free(rows.rows);
    span.done = true;
    ++m_finished;
    m_changed.notify_all();
}

// The progress, the stop and the manifest, here on the run's thread while the writers write.
void SeveralWriters::Watch(RunResult& result) {
    std::unique_lock lock(m_mutex);
    while (m_finished < m_next || (!m_stop && m_next < m_spans.size())) {
        // The progress is looked at a few times a second, not woken for by every frame.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (!m_stop && StopRequested(m_options)) result.stopped = m_stop = true;
        CatchUp();
    }
    CatchUp();
}

// Under the lock. Spans are handed out in order, so once all handed out are done, every one done
// is taken.
void SeveralWriters::CatchUp() {
    for (const std::int32_t now = m_written; m_shown < now; ++m_shown) m_view.StepProgress();
    try {
        for (; m_taken < m_spans.size() && m_spans[m_taken].done; ++m_taken) {
            if (!m_options.manifest) continue;
            m_options.manifest->Append(m_spans[m_taken].rows);
            std::string().swap(m_spans[m_taken].rows);
        }
        if (m_options.manifest) m_options.manifest->Tick();
    } catch (const Failure&) {
        Fail(std::current_exception());  // the manifest: the writers end after their frame
    }
}

}  // namespace

void WriteSpansAtDiskSpeed(const RunSettings& settings, const std::string& root,
                           const CaptionGlyphs& glyphs, SharedFiles& disk, RunView& view,
                           const RunOptions& options, int writers, RunResult& result) {
    SeveralWriters(settings, root, glyphs, disk, view, options)
        .Run(writers, std::max(options.jobs / writers, 1), result);
}
