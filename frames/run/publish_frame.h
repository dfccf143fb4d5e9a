#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "frame_files.h"
#include "output_names.h"
#include "recorder.h"
#include "run.h"
#include "stamp_times.h"

// The instant a frame's file times are set to: its stamp's when the run asks for stamp times,
// else none (the time it is written).
inline std::optional<Instant> FileTimeOf(const RunOptions& options, const Instant& stamp) {
    if (options.fileTimes != FileTimes::Stamp) return std::nullopt;
    return stamp;
}

// The step every frame takes once its bytes are ready, the same at disk speed, on several
// writers and live: its manifest row, its file times, its file written by `write(tag)`, and
// `counted()` once it is.
template <typename Write, typename Counted>
void PublishFrame(Recorder& record, const OutputNames& names, std::string_view stampText,
                  std::int64_t bytes, const std::optional<Instant>& fileTime, Write&& write,
                  Counted&& counted) {
    FrameFileTag tag{record.Writing(names, stampText, bytes)};
    std::optional<FileTimesOf> times;
    if (fileTime) tag.modified = times.emplace(*fileTime).times;
    write(tag);
    counted();
}
