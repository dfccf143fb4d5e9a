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
inline std::optional<std::int64_t> FileTimeOf(const RunOptions& options, std::int64_t stampNs) {
    if (options.fileTimes != FileTimes::Stamp) return std::nullopt;
    return stampNs;
}

// The step every frame takes once its bytes are ready, the same at disk speed, on several
// writers and live: its manifest row, its file times, its file written by `write(tag)`, and
// `counted()` once it is.
template <typename Write, typename Counted>
void PublishFrame(Recorder& record, const OutputNames& names, std::string_view stampText,
                  std::int64_t bytes, const std::optional<std::int64_t>& fileTimeNs, Write&& write,
                  Counted&& counted) {
    FrameFileTag tag{record.Writing(names, stampText, bytes)};
    std::optional<FileTimesOf> times;
    if (fileTimeNs) tag.modified = times.emplace(*fileTimeNs).times;
    write(tag);
    counted();
}
