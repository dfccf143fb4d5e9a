#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "encode_pool.h"
#include "frame_files.h"
#include "recorder.h"
#include "run.h"
#include "write_date.h"

// A writer of JPEG or PNG frames: painted and encoded ahead on its own pool's threads, written
// here in stamp order. A stamp's row, file time and progress come with its write, so a stop or a
// failure leaves nothing counted that is not there. One writer of a run, or one of several.
class EncodedWriter {
public:
    EncodedWriter(const RunSettings& settings, const CaptionGlyphs& glyphs,
                  const RunOptions& options, int encoders);

    // One date's stamps of `settings` within `minutes`, as fast as the disk takes them;
    // `written()` after each frame, and the run goes on while `goesOn()` says so. False once it
    // stops. `counter` counts the frames written, for the names' frame counter.
    bool WriteDate(const RunSettings& settings, const QDate& date, const std::string& root,
                   FrameFiles& files, Recorder& record, const RunOptions& options,
                   std::uint64_t& counter, const std::function<void()>& written,
                   const std::function<bool()>& goesOn, Minutes minutes = {});

private:
    // A stamp reached: a frame on its way through the pool, or a row only.
    struct Reached {
        FrameStamp stamp;
        StampFate fate;
        Instant instant;
    };
    struct Date;
    bool Reach(Date& d, const FrameStamp& stamp);
    bool Settle(Date& d);

    EncodePool m_pool;
    std::deque<Reached> m_reached;
    std::vector<std::uint8_t> m_file;
};
