#pragma once

#include "format_kb.h"

#include <QString>
#include <cstdint>
#include <functional>

#include "frame_format.h"
#include "schedule.h"

// How a run comes out, one type from the box's answer to the program's exit status: it goes
// ahead (and, from the command line, runs to its end), or one of the ways it does not. The
// window's box answers GoAhead or Declined; a terminal may also have nobody to ask
// (NoTerminal), only show the estimate (EstimateShown), or be stopped while it asks.
enum class RunOutcome {
    GoAhead,
    HoursRefused,  // the end hour not after the start hour
    NothingLeft,   // no frame left to write (a live run late in its day)
    NoRoom,
    Declined,
    NoTerminal,
    EstimateShown,
    Stopped,  // by a stop signal, at the question or during the run
};

// The boxes of the estimate. The window shows them with Qt; tests record and answer them.
class EstimateBoxes {
public:
    virtual ~EstimateBoxes() = default;

    // Caption: the application title; one OK, no icon.
    virtual void ShowHourBox(const QString& text) = 0;
    // OK only, no icon.
    virtual void ShowRefusal(const QString& caption, const QString& summary) = 0;
    // Yes and No, Yes the default, no icon.
    virtual RunOutcome AskConfirmation(const QString& caption, const QString& summary) = 0;
};

// `boxes` with the folder the tree goes to under each summary: shown by an install that writes
// to the user's folder, not beside the program.
class FolderShownBoxes : public EstimateBoxes {
public:
    FolderShownBoxes(EstimateBoxes& boxes, const QString& folder);

    void ShowHourBox(const QString& text) override { m_boxes.ShowHourBox(text); }
    void ShowRefusal(const QString& caption, const QString& summary) override;
    RunOutcome AskConfirmation(const QString& caption, const QString& summary) override;

private:
    EstimateBoxes& m_boxes;
    QString m_line;
};

// The least that stays free on a disk after a run: 500 MB.
inline constexpr std::int64_t kFreeMarginKB = 512000;

// How an estimate ended: the run goes ahead with its frames, or one of the ways it does not.
struct Confirmation {
    using Outcome = RunOutcome;
    Outcome outcome;
    std::int32_t frames = 0;  // with GoAhead
    bool GoesAhead() const { return outcome == Outcome::GoAhead; }
};

// The four lines of the summary, joined by LF alone. `encodedKB`: the size of a frame encoded
// (JPEG, PNG) in place of the format's figure; 0 for BMP.
QString RunSummary(const FrameFormat& format, std::int32_t frameCount, std::int64_t totalKB,
                   std::int64_t freeKB, const SizeStyle& sizes, std::int64_t encodedKB = 0);

// The room a run is held to: the free space of the disk where the least would stay free after
// it, and what the run takes there.
struct RunRoom {
    std::int64_t freeKB = 0;
    std::int64_t neededKB = 0;
};
// The room of a run of `frameCount` frames of `frameBytes` bytes each, on every disk it writes
// to, each frame counted as the blocks it takes there.
using RoomQuery = std::function<RunRoom(std::int64_t frameBytes, std::int32_t frameCount)>;

// The bytes of a BMP frame of the format: header and rows.
std::int64_t BmpFrameBytes(const FrameFormat& format);

// Hour check, count, total, free space, summary, margin against kFreeMarginKB and the question.
// `freeSpaceKB` runs on every call that passes the hour check and finds frames to write; a
// Failure from it passes on before any box. `countFrames` counts a run other than the window's
// one day (several days, or a live run from now on); by default CountFrames(settings).
Confirmation ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                        const std::function<std::int32_t()>& freeSpaceKB,
                        const SizeStyle& sizes,
                        const std::function<std::int32_t()>& countFrames = {});
// The same, held to the room on each disk the run writes to (several dates, some on disks of
// their own), the summary showing the tightest. A frame is `encodedBytes` (JPEG, PNG; shown in
// KiB, rounded up), or with 0 a BMP: the format's figure shown, its bytes held to the room.
Confirmation ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes, const RoomQuery& room,
                        const SizeStyle& sizes,
                        const std::function<std::int32_t()>& countFrames = {},
                        std::int64_t encodedBytes = 0);
