#pragma once

#include <string>
#include <string_view>

#include "frame_writer.h"
#include "gaps.h"
#include "local_instants.h"
#include "output_names.h"
#include "publish_frame.h"
#include "recorder.h"
#include "run.h"
#include "stamp_times.h"

// The minutes of each hour a writer takes: all, or one span of several writers'.
struct Minutes {
    int from = 0;
    int to = 60;
};

// One date's stamps of `settings` within `minutes`, as fast as the disk takes them; `written()`
// after each frame, and the run goes on while `goesOn()` says so. False once it stops.
// `counter` counts the frames written, for the names' frame counter.
template <typename Written, typename GoesOn>
bool WriteDate(const RunSettings& settings, const QDate& date, const std::string& root,
               FrameWriter& writer, Recorder& record, const RunOptions& options,
               std::uint64_t& counter, Written&& written, GoesOn&& goesOn, Minutes minutes = {}) {
    const bool stampTimes = options.fileTimes == FileTimes::Stamp;
    OutputNames names(root, date, ExtensionOf(options.fileFormat), options.names);
    LocalInstants instants(date);
    StampText text(date);
    bool going = true;
    EnumerateFrameStamps(settings, [&](const FrameStamp& stamp) {
        if (stamp.minute < minutes.from || stamp.minute >= minutes.to) return true;
        if (options.names) {
            names.SetStamp(stamp,
                           names.NeedsInstant() ? instants.Earliest(stamp).seconds : 0,
                           counter + 1);
        } else {
            names.SetStamp(stamp);
        }
        const std::string_view stampText = record.Wanted() ? text.Of(stamp) : "";
        const StampFate fate =
            options.gaps.Any() ? options.gaps.FateOf(date, stamp) : StampFate::Written;
        if (fate != StampFate::Written) {
            record.NotWritten(names, stampText, fate);
            record.Tick();
            return true;
        }
        writer.Prepare(names, {});
        const auto fileTime =
            stampTimes ? std::optional<Instant>(instants.Earliest(stamp)) : std::nullopt;
        PublishFrame(
            record, names, stampText, writer.Bytes(), fileTime,
            [&](const FrameFileTag& tag) { writer.Write(names, tag); },
            [&] {
                ++counter;
                written();
            });
        record.Tick();
        going = goesOn();
        return going;
    });
    return going;
}
