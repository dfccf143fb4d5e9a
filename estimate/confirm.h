#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "frame_format.h"
#include "schedule.h"

// The boxes of the estimate. The window shows them with Qt; tests record and answer them.
class EstimateBoxes {
public:
    virtual ~EstimateBoxes() = default;

    // Caption: the application title; one OK, no icon.
    virtual void ShowHourBox(const QString& text) = 0;
    // OK only, no icon.
    virtual void ShowRefusal(const QString& caption, const QString& summary) = 0;
    // Yes and No, Yes the default, no icon. True unless the answer is No.
    virtual bool AskConfirmation(const QString& caption, const QString& summary) = 0;
};

// The four lines of the summary, joined by LF alone.
QString RunSummary(const FrameFormat& format, std::int32_t frameCount, std::int64_t totalKB,
                   std::int64_t freeKB, const QString& decimalSeparator);

// The room a run is held to: the free space of the disk where the least would stay free after
// it, and what the run writes there.
struct RunRoom {
    std::int64_t freeKB = 0;
    std::int64_t neededKB = 0;
};
// The room of a run of `frameCount` frames of `kbPerFrame` KiB each, on every disk it writes to.
using RoomQuery = std::function<RunRoom(std::int64_t kbPerFrame, std::int32_t frameCount)>;

// Hour check, count, total, free space, summary, margin against 512000 KiB and the question.
// Returns the frame count when the run is to go ahead, nothing when it stops. `freeSpaceKB` runs
// on every call that passes the hour check; a Failure from it passes on before any box.
// `countFrames` counts a run other than the window's one day (several days, or a live run from
// now on); by default CountFrames(settings).
std::optional<std::int32_t> ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                                       const std::function<std::int32_t()>& freeSpaceKB,
                                       const QString& decimalSeparator,
                                       const std::function<std::int32_t()>& countFrames = {});
// The same, held to the room on each disk the run writes to (several dates, some on disks of
// their own), the summary showing the tightest.
std::optional<std::int32_t> ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                                       const RoomQuery& room, const QString& decimalSeparator,
                                       const std::function<std::int32_t()>& countFrames = {});
