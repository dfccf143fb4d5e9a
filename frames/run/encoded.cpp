#include <deque>
#include <optional>
#include <vector>

#include "encode_pool.h"
#include "local_instants.h"
#include "publish_frame.h"
#include "run_paths.h"
#include "stamp_times.h"

namespace {

// A stamp reached: a frame on its way through the pool, or a row only.
struct Reached {
    int day;
    FrameStamp stamp;
    StampFate fate;
    std::int64_t instant;
};

// The stamps of a run in order, each frame submitted to the pool as its stamp is reached and
// settled (written, or its row only) in the same order.
class EncodedRun {
public:
    EncodedRun(const RunSettings& settings, const std::string& root, const CaptionGlyphs& glyphs,
               FrameFiles& files, Recorder& record, RunView& view, const RunOptions& options,
               RunResult& result)
        : m_settings(settings),
          m_root(root),
          m_files(files),
          m_record(record),
          m_view(view),
          m_options(options),
          m_result(result),
          m_extension(ExtensionOf(options.fileFormat)),
          m_pool(settings, glyphs, options.fileFormat, options.quality, options.chroma,
                 options.jobs, options.encode) {}

    void Run();

private:
    bool Reach(int day, const QDate& date, const FrameStamp& stamp, OutputNames& captions,
               LocalInstants& instants);
    bool Settle();

    const RunSettings& m_settings;
    const std::string& m_root;
    FrameFiles& m_files;
    Recorder& m_record;
    RunView& m_view;
    const RunOptions& m_options;
    RunResult& m_result;
    const char* m_extension;
    EncodePool m_pool;
    std::deque<Reached> m_reached;
    std::vector<std::uint8_t> m_file;
    int m_writingDay = -1;
    std::optional<OutputNames> m_names;
    std::optional<StampText> m_text;
};

void EncodedRun::Run() {
    for (int day = 0; day < m_options.days && !m_result.stopped; ++day) {
        const QDate date = m_settings.RunDate.addDays(day);
        OutputNames captions(m_root, date, m_extension);
        LocalInstants instants(date);
        EnumerateFrameStamps(m_settings, [&](const FrameStamp& stamp) {
            return Reach(day, date, stamp, captions, instants);
        });
    }
    while (!m_result.stopped && !m_reached.empty()) Settle();
}

// A stamp reached: its frame handed to the pool (once it has room), and the stamps before it
// settled as far as they can be. False once the run stops.
bool EncodedRun::Reach(int day, const QDate& date, const FrameStamp& stamp, OutputNames& captions,
                       LocalInstants& instants) {
    const StampFate fate =
        m_options.gaps.Any() ? m_options.gaps.FateOf(date, stamp) : StampFate::Written;
    if (fate == StampFate::Written) {
        while (m_pool.Full())
            if (!Settle()) return false;
        const std::int64_t instant = instants.Earliest(stamp);
        captions.SetStamp(stamp);
        m_pool.Submit(captions.Caption(), TimeOf(date, stamp, instant, false));
        m_reached.push_back({day, stamp, fate, instant});
    } else {
        // Its row's name may tell the instant.
        m_reached.push_back({day, stamp, fate, m_options.names ? instants.Earliest(stamp) : 0});
    }
    // Rows wait only for the frames before them.
    while (!m_reached.empty() && m_reached.front().fate != StampFate::Written)
        if (!Settle()) return false;
    return true;
}

// The oldest stamp reached: its frame written, or its row; false once the run stops.
bool EncodedRun::Settle() {
    const Reached next = m_reached.front();
    m_reached.pop_front();
    if (next.day != m_writingDay) {
        m_writingDay = next.day;
        m_names.emplace(m_root, m_settings.RunDate.addDays(next.day), m_extension,
                        m_options.names);
        m_text.emplace(m_settings.RunDate.addDays(next.day));
    }
    m_names->SetStamp(next.stamp, next.instant / kNsPerSecond,
                      std::uint64_t(m_result.written) + 1);
    const std::string_view stampText = m_record.Wanted() ? m_text->Of(next.stamp) : "";
    if (next.fate != StampFate::Written) {
        m_record.NotWritten(*m_names, stampText, next.fate);
        m_record.Tick();
        return true;
    }
    try {
        m_pool.Take(m_file);
    } catch (const Failure& f) {
        throw EncodeFailure(m_names->FramePath(), f);
    }
    PublishFrame(
        m_record, *m_names, stampText, std::int64_t(m_file.size()),
        FileTimeOf(m_options, next.instant),
        [&](const FrameFileTag& tag) {
            m_files.WriteFrameFile(*m_names, {{{m_file.data(), m_file.size()}, {nullptr, 0}}}, tag);
        },
        [&] {
            ++m_result.written;
            m_view.StepProgress();
        });
    m_record.Tick();
    m_result.stopped = StopRequested(m_options);
    return !m_result.stopped;
}

}  // namespace

void WriteEncodedAtDiskSpeed(const RunSettings& settings, const std::string& root,
                             const CaptionGlyphs& glyphs, FrameFiles& files, Recorder& record,
                             RunView& view, const RunOptions& options, RunResult& result) {
    EncodedRun(settings, root, glyphs, files, record, view, options, result).Run();
}
