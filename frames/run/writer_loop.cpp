#include "writer_loop.h"

#include "local_instants.h"
#include "output_names.h"
#include "stamp_times.h"

// What the writing of one date holds.
struct WriterLoop::Date {
    QDate date;
    Recorder& record;
    std::uint64_t& counter;
    OutputNames names;     // of the frame being written
    OutputNames captions;  // of the frame being handed in
    StampText text;
    LocalInstants instants;
};

WriterLoop::WriterLoop(const RunContext& run, FramePictures& pictures, FramePublication& files,
                       WriterHooks hooks)
    : m_run(run), m_pictures(pictures), m_files(files), m_hooks(std::move(hooks)) {}

bool WriterLoop::Write(const DateSpan& span, Recorder& record, std::uint64_t& counter) {
    const RunOptions& options = m_run.options;
    const QDate date = m_run.settings.RunDate.addDays(span.day);
    const char* extension = ExtensionOf(options.fileFormat);
    Date d{date,
           record,
           counter,
           OutputNames(m_run.root, date, extension, options.names),
           OutputNames(m_run.root, date, extension),
           StampText(date),
           LocalInstants(date)};
    RunSettings hours = m_run.settings;
    hours.StartHour = span.startHour;
    hours.EndHour = span.endHour;
    m_reached.clear();
    bool going = true;
    EnumerateFrameStamps(hours, [&](const FrameStamp& stamp) {
        if (stamp.minute < span.minuteFrom || stamp.minute >= span.minuteTo) return true;
        return going = Reach(d, stamp);
    });
    while (going && !m_reached.empty()) going = Settle(d);
    return going;
}

// A stamp reached: its frame handed to the pictures (once they have room), and the stamps before
// it settled as far as they can be. False once the run stops.
bool WriterLoop::Reach(Date& d, const FrameStamp& stamp) {
    const FrameGaps& gaps = m_run.options.gaps;
    const StampFate fate = gaps.Any() ? gaps.FateOf(d.date, stamp) : StampFate::Written;
    if (fate == StampFate::Written) {
        while (m_pictures.Full())
            if (!Settle(d)) return false;
        const Instant instant = d.instants.Earliest(stamp);
        d.captions.SetStamp(stamp);
        m_pictures.Submit(d.captions.Caption(), TimeOf(d.date, stamp, instant, false));
        m_reached.push_back({stamp, fate, instant});
    } else {
        // Its row's name may tell the instant.
        m_reached.push_back({stamp, fate, m_run.options.names ? d.instants.Earliest(stamp) : Instant{}});
    }
    // Rows wait only for the frames before them.
    while (!m_reached.empty() && m_reached.front().fate != StampFate::Written)
        if (!Settle(d)) return false;
    return true;
}

// The oldest stamp reached: its frame written, or its row; false once the run stops.
bool WriterLoop::Settle(Date& d) {
    const Reached next = m_reached.front();
    m_reached.pop_front();
    if (m_run.options.names)
        d.names.SetStamp(next.stamp, next.instant.seconds, d.counter + 1);
    else
        d.names.SetStamp(next.stamp);
    const std::string_view stampText = d.record.Wanted() ? d.text.Of(next.stamp) : "";
    if (next.fate != StampFate::Written) {
        d.record.NotWritten(d.names, stampText, next.fate);
        d.record.Tick();
        return true;
    }
    Publish(d, next, stampText);
    d.record.Tick();
    return m_hooks.goesOn();
}

// A frame whose bytes are ready: its row, its file times, its file, then its count.
void WriterLoop::Publish(Date& d, const Reached& next, std::string_view stampText) {
    FrameFileParts parts;
    try {
        parts = m_pictures.Take();
    } catch (const Failure& f) {
        // The frames before it are whole: they reach their names, and their rows, first.
        m_files.Flush();
        throw EncodeFailure(d.names.FramePath(), f);
    }
    FrameFileTag tag{d.record.Writing(d.names, stampText, m_pictures.Bytes())};
    std::optional<FileTimesOf> times;
    if (const auto at = FileTimeOf(m_run.options, next.instant))
        tag.modified = times.emplace(*at).times;
    m_files.WriteFrameFile(d.names, parts, tag);
    ++d.counter;
    m_hooks.written();
}
