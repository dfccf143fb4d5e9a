#include <optional>

#include "encoded_writer.h"
#include "frame_writer.h"
#include "local_instants.h"
#include "publish_frame.h"
#include "run_paths.h"
#include "stamp_times.h"

// What the writing of one date holds.
struct EncodedWriter::Date {
    const RunSettings& settings;
    const QDate& date;
    FrameFiles& files;
    Recorder& record;
    const RunOptions& options;
    std::uint64_t& counter;
    const std::function<void()>& written;
    const std::function<bool()>& goesOn;
    OutputNames names;     // of the frame being written
    OutputNames captions;  // of the frame being submitted
    StampText text;
    LocalInstants instants;
};

EncodedWriter::EncodedWriter(const RunSettings& settings, const CaptionGlyphs& glyphs,
                             const RunOptions& options, int encoders)
    : m_pool(settings, glyphs, options.fileFormat, options.quality, options.chroma,
             encoders, options.encode) {}

bool EncodedWriter::WriteDate(const RunSettings& settings, const QDate& date,
                              const std::string& root, FrameFiles& files, Recorder& record,
                              const RunOptions& options, std::uint64_t& counter,
                              const std::function<void()>& written,
                              const std::function<bool()>& goesOn, Minutes minutes) {
    const char* extension = ExtensionOf(options.fileFormat);
    Date d{settings,
           date,
           files,
           record,
           options,
           counter,
           written,
           goesOn,
           OutputNames(root, date, extension, options.names),
           OutputNames(root, date, extension),
           StampText(date),
           LocalInstants(date)};
    m_reached.clear();
    bool going = true;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        if (stamp.minute < minutes.from || stamp.minute >= minutes.to) return true;
        return going = Reach(d, stamp);
    });
    while (going && !m_reached.empty()) going = Settle(d);
    return going;
}

// A stamp reached: its frame handed to the pool (once it has room), and the stamps before it
// settled as far as they can be. False once the run stops.
bool EncodedWriter::Reach(Date& d, const FrameStamp& stamp) {
    const StampFate fate =
        d.options.gaps.Any() ? d.options.gaps.FateOf(d.date, stamp) : StampFate::Written;
    if (fate == StampFate::Written) {
        while (m_pool.Full())
            if (!Settle(d)) return false;
        const Instant instant = d.instants.Earliest(stamp);
        d.captions.SetStamp(stamp);
        m_pool.Submit(d.captions.Caption(), TimeOf(d.date, stamp, instant, false));
        m_reached.push_back({stamp, fate, instant});
    } else {
        // Its row's name may tell the instant.
        m_reached.push_back({stamp, fate, d.options.names ? d.instants.Earliest(stamp) : Instant{}});
    }
    // Rows wait only for the frames before them.
    while (!m_reached.empty() && m_reached.front().fate != StampFate::Written)
        if (!Settle(d)) return false;
    return true;
}

// The oldest stamp reached: its frame written, or its row; false once the run stops.
bool EncodedWriter::Settle(Date& d) {
    const Reached next = m_reached.front();
    m_reached.pop_front();
    if (d.options.names)
        d.names.SetStamp(next.stamp, next.instant.seconds, d.counter + 1);
    else
        d.names.SetStamp(next.stamp);
    const std::string_view stampText = d.record.Wanted() ? d.text.Of(next.stamp) : "";
    if (next.fate != StampFate::Written) {
        d.record.NotWritten(d.names, stampText, next.fate);
        d.record.Tick();
        return true;
    }
    try {
        m_pool.Take(m_file);
    } catch (const Failure& f) {
        // The frames before it are whole: they reach their names, and their rows, first.
        d.files.Flush();
        throw EncodeFailure(d.names.FramePath(), f);
    }
    PublishFrame(
        d.record, d.names, stampText, std::int64_t(m_file.size()),
        FileTimeOf(d.options, next.instant),
        [&](const FrameFileTag& tag) {
            d.files.WriteFrameFile(d.names, {{{m_file.data(), m_file.size()}, {nullptr, 0}}}, tag);
        },
        [&] {
            ++d.counter;
            d.written();
        });
    d.record.Tick();
    return d.goesOn();
}

void WriteEncodedAtDiskSpeed(const RunSettings& settings, const std::string& root,
                             const CaptionGlyphs& glyphs, FrameFiles& files, Recorder& record,
                             RunView& view, const RunOptions& options, RunResult& result) {
    EncodedWriter writer(settings, glyphs, options, options.jobs);
    const std::function<void()> written = [&] {
        ++result.written;
        view.StepProgress();
    };
    const std::function<bool()> goesOn = [&] { return !(result.stopped = StopRequested(options)); };
    std::uint64_t counter = 0;
    for (int day = 0; day < options.days && !result.stopped; ++day)
        writer.WriteDate(settings, settings.RunDate.addDays(day), root, files, record, options,
                         counter, written, goesOn);
}
