#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "frame_files.h"
#include "frame_pictures.h"
#include "gaps.h"
#include "local_instants.h"
#include "recorder.h"
#include "run_context.h"

// A part of one date of the run that one writer takes: whole hours, or minutes of one hour.
struct DateSpan {
    int day = 0;  // from the run's date
    std::uint8_t startHour = 0;
    std::uint8_t endHour = 24;
    int minuteFrom = 0;
    int minuteTo = 60;
};

// What a writer does after each frame, and asks before the next: the one writer counts and shows
// it itself; each of several, through the run's watch.
struct WriterHooks {
    std::function<void()> written;
    std::function<bool()> goesOn;
};

// The instant a frame's file times are set to: its stamp's when the run asks for stamp times,
// else none (the time it is written).
inline std::optional<Instant> FileTimeOf(const RunOptions& options, const Instant& stamp) {
    if (options.fileTimes != FileTimes::Stamp) return std::nullopt;
    return stamp;
}

// The one writer loop of a run at disk speed: each stamp of a span in stamp order, through
// stamp -> picture -> bytes -> publication -> record. A frame is handed to the pictures as soon
// as they have room and written once its file is ready, so an encoded writer keeps the pool full;
// a stamp's row, file time and progress come with its write, so a stop or a failure leaves
// nothing counted that is not there.
class WriterLoop {
public:
    WriterLoop(const RunContext& run, FramePictures& pictures, FramePublication& files,
               WriterHooks hooks);

    // The stamps of `span`, their rows into `record`; `counter` counts the frames written (a
    // pattern's frame counter). False once the run stops.
    bool Write(const DateSpan& span, Recorder& record, std::uint64_t& counter);

private:
    // A stamp reached: a frame on its way through the pictures, or a row only.
    struct Reached {
        FrameStamp stamp;
        StampFate fate;
        Instant instant;
    };
    struct Date;
    bool Reach(Date& d, const FrameStamp& stamp);
    bool Settle(Date& d);
    void Publish(Date& d, const Reached& next, std::string_view stampText);

    const RunContext& m_run;
    FramePictures& m_pictures;
    FramePublication& m_files;
    WriterHooks m_hooks;
    std::deque<Reached> m_reached;
};
