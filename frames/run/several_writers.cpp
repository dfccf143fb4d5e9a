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

#include "manifest.h"
#include "run_paths.h"
#include "thread_start.h"
#include "writer_loop.h"

namespace {

// A span of the schedule, taken whole by one writer.
struct Span {
    DateSpan at;
    std::string rows;  // its manifest rows, once it is done
    bool done = false;
    std::uint64_t counter = 0;  // the frames of the spans before it
};

// The run's spans in the schedule's order, as the plan cuts it.
std::vector<Span> SpansOf(const RunContext& run) {
    const RunSettings& s = run.settings;
    std::vector<Span> spans;
    for (int day = 0; day < run.options.days; ++day) {
        if (run.plan.span == SpanKind::Day || run.plan.span == SpanKind::Run) {
            spans.push_back({{day, s.StartHour, s.EndHour, 0, 60}, {}, false, 0});
            continue;
        }
        for (int hour = s.StartHour; hour < s.EndHour; ++hour) {
            const auto h = std::uint8_t(hour);
            if (run.plan.span == SpanKind::Hour) {
                spans.push_back({{day, h, std::uint8_t(hour + 1), 0, 60}, {}, false, 0});
                continue;
            }
            for (int minute = 0; minute < 60; ++minute)
                spans.push_back(
                    {{day, h, std::uint8_t(hour + 1), minute, minute + 1}, {}, false, 0});
        }
    }
    return spans;
}

// Each span's count of the frames written before it, for the names' frame counter.
void CountBefore(const RunContext& run, std::vector<Span>& spans) {
    std::uint64_t before = 0;
    for (Span& span : spans) {
        span.counter = before;
        RunSettings one = run.settings;
        one.StartHour = span.at.startHour;
        one.EndHour = span.at.endHour;
        const QDate date = run.settings.RunDate.addDays(span.at.day);
        const FrameGaps& gaps = run.options.gaps;
        EnumerateFrameStamps(one, [&](const FrameStamp& stamp) {
            if (stamp.minute < span.at.minuteFrom || stamp.minute >= span.at.minuteTo) return;
            before += !gaps.Any() || gaps.FateOf(date, stamp) == StampFate::Written;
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

class SeveralWriters {
public:
    explicit SeveralWriters(const RunContext& run) : m_run(run), m_spans(SpansOf(run)) {
        if (run.options.names && (run.options.names->Uses() & kUsesCounter))
            CountBefore(run, m_spans);
    }

    void Run();

private:
    void Writer();
    void TakeSpans(FramePublication& files, WriterLoop& loop);
    void WriteSpan(Span& span, FramePublication& files, WriterLoop& loop);
    void Done(Span& span, FramePublication& files, SpanRows& rows);
    void Watch();
    void CatchUp();
    void Fail(std::exception_ptr error) {  // under the lock
        if (!m_failure) m_failure = error;
        m_stop = true;
    }

    const RunContext& m_run;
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

void SeveralWriters::Run() {
    std::vector<std::thread> threads;
    for (int i = 0; i < m_run.plan.writers; ++i) {
        std::thread thread;
        const int error = StartThread(
            thread, "writer", [this] { Writer(); }, m_run.disk.calls.threadStart);
        if (error != 0) {
            // The writers started end after their frame; the run fails with the cause.
            std::lock_guard lock(m_mutex);
            Fail(std::make_exception_ptr(ThreadFailure(error)));
            break;
        }
        threads.push_back(std::move(thread));
    }
    Watch();
    for (std::thread& thread : threads) thread.join();
    m_run.result.written = m_written;
    if (m_failure) std::rethrow_exception(m_failure);
}

// One writer, with its own files and pictures: spans in turn until none is left or the run
// stops.
void SeveralWriters::Writer() {
    try {
        const std::unique_ptr<FramePublication> files = PublicationOf(m_run);
        const std::unique_ptr<FramePictures> pictures = PicturesOf(m_run);
        WriterLoop loop(m_run, *pictures, *files,
                        {[this] { m_written.fetch_add(1, std::memory_order_relaxed); },
                         [this] { return !m_stop; }});
        TakeSpans(*files, loop);
    } catch (...) {
        std::lock_guard lock(m_mutex);
        Fail(std::current_exception());
        m_changed.notify_all();
    }
}

void SeveralWriters::TakeSpans(FramePublication& files, WriterLoop& loop) {
    for (;;) {
        std::size_t index;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop || m_next == m_spans.size()) return;
            index = m_next++;
        }
        WriteSpan(m_spans[index], files, loop);
    }
}

void SeveralWriters::WriteSpan(Span& span, FramePublication& files, WriterLoop& loop) {
    SpanRows rows(m_run.options.manifest != nullptr);
    Recorder record(rows.Rows(), m_run.root, files);
    try {
        std::uint64_t counter = span.counter;
        loop.Write(span.at, record, counter);
        files.Flush();
    } catch (...) {
        Done(span, files, rows);
        throw;
    }
    Done(span, files, rows);
}

void SeveralWriters::Done(Span& span, FramePublication& files, SpanRows& rows) {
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
void SeveralWriters::Watch() {
    std::unique_lock lock(m_mutex);
    while (m_finished < m_next || (!m_stop && m_next < m_spans.size())) {
        // The progress is looked at a few times a second, not woken for by every frame.
        m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (!m_stop && m_run.StopRequested()) m_run.result.stopped = m_stop = true;
        CatchUp();
    }
    CatchUp();
}

// Under the lock. Spans are handed out in order, so once all handed out are done, every one done
// is taken.
void SeveralWriters::CatchUp() {
    for (const std::int32_t now = m_written; m_shown < now; ++m_shown) m_run.view.StepProgress();
    Manifest* manifest = m_run.options.manifest;
    try {
        for (; m_taken < m_spans.size() && m_spans[m_taken].done; ++m_taken) {
            if (!manifest) continue;
            manifest->Append(m_spans[m_taken].rows);
            std::string().swap(m_spans[m_taken].rows);
        }
        if (manifest) manifest->Tick();
    } catch (const Failure&) {
        Fail(std::current_exception());  // the manifest: the writers end after their frame
    }
}

}  // namespace

void WriteSpans(const RunContext& run) { SeveralWriters(run).Run(); }

void WriteInOrder(const RunContext& run, FramePublication& files, Recorder& record) {
    const std::unique_ptr<FramePictures> pictures = PicturesOf(run);
    WriterLoop loop(run, *pictures, files,
                    {[&run] {
                         ++run.result.written;
                         run.view.StepProgress();
                     },
                     [&run] { return !(run.result.stopped = run.StopRequested()); }});
    const RunSettings& s = run.settings;
    std::uint64_t counter = 0;
    for (int day = 0; day < run.options.days; ++day)
        if (!loop.Write({day, s.StartHour, s.EndHour, 0, 60}, record, counter)) return;
}
