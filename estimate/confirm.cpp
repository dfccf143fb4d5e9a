/*
 * Decides whether a run may start, from its hours, its frame count and the room on its disks, and
 * asks the user through EstimateBoxes. The full ConfirmRun does the work in a fixed order, each
 * step ending the estimate early if it fails; the shorter one wraps a plain free-space figure as a
 * RoomQuery and calls it. FolderShownBoxes can stand in for the boxes to add the destination to
 * each summary.
 */
#include "confirm.h"

#include <QCoreApplication>

#include "format_kb.h"

QString RunSummary(const FrameFormat& format, std::int32_t frameCount, std::int64_t totalKB,
                   std::int64_t freeKB, const SizeStyle& sizes, std::int64_t encodedKB) {
    const QString depth = encodedKB == 0
                              ? QCoreApplication::translate("dayframes", format.depthText)
                              : QCoreApplication::translate("dayframes", "%1bit画像:1枚あたり%2KB")
                                    .arg(format.bitsPerPixel)
                                    .arg(encodedKB);
    return QCoreApplication::translate("dayframes", format.sizeText) + depth + u'\n' +
           QString::number(frameCount) +
           QCoreApplication::translate("dayframes", "枚の合計サイズ:") +
           FormatSize(totalKB, sizes) + u'\n' + u'\n' +
           QCoreApplication::translate("dayframes", "ハードディスクの残:") +
           FormatSize(freeKB, sizes);
}

FolderShownBoxes::FolderShownBoxes(EstimateBoxes& boxes, const QString& folder)
    : m_boxes(boxes),
      m_line(u'\n' + QCoreApplication::translate("dayframes", "保存先:") + folder) {}

void FolderShownBoxes::ShowRefusal(const QString& caption, const QString& summary) {
    m_boxes.ShowRefusal(caption, summary + m_line);
}

RunOutcome FolderShownBoxes::AskConfirmation(const QString& caption, const QString& summary) {
    return m_boxes.AskConfirmation(caption, summary + m_line);
}

std::int64_t BmpFrameBytes(const FrameFormat& format) {
    // Rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 30 bytes, stored as 32.
    // The 54 are the file header's 14 bytes and the info header's 40.
    const std::int64_t row = (std::int64_t(format.width) * format.bitsPerPixel / 8 + 3) / 4 * 4;
    return 54 + row * format.height;
}

Confirmation ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes, const RoomQuery& room,
                        const SizeStyle& sizes,
                        const std::function<std::int32_t()>& countFrames,
                        std::int64_t encodedBytes) {
    using Outcome = Confirmation::Outcome;
    if (!(settings.EndHour > settings.StartHour)) {
        boxes.ShowHourBox(
            QCoreApplication::translate("dayframes", "そんなアホな時間設定があるかい"));
        return {Outcome::HoursRefused};
    }
    const FrameFormat& format = FrameFormatOf(settings);
    const std::int32_t frameCount = countFrames ? countFrames() : CountFrames(settings);
    // Leaves before the room is queried, and without showing a box.
    if (frameCount == 0) return {Outcome::NothingLeft};
    // Rounds up, so 1025 bytes show as 2 KB and only 0 bytes give 0, which RunSummary takes as
    // BMP.
    const std::int64_t encodedKB = (encodedBytes + 1023) / 1024;
    const std::int64_t kbPerFrame = encodedKB != 0 ? encodedKB : format.kbPerFrame;
    const std::int64_t totalKB = std::int64_t(frameCount) * kbPerFrame;
    // The room is asked with exact bytes, so the decision below rests on neededKB; totalKB is only
    // shown.
    const RunRoom tightest =
        room(encodedBytes != 0 ? encodedBytes : BmpFrameBytes(format), frameCount);
    const QString summary =
        RunSummary(format, frameCount, totalKB, tightest.freeKB, sizes, encodedKB);

    // Exactly the margin is enough: 1,000,000 KB free with 488,000 needed leaves 512,000 and
    // reaches the question, one KB more needed is refused.
    if (tightest.freeKB - tightest.neededKB < kFreeMarginKB) {
        boxes.ShowRefusal(QCoreApplication::translate("dayframes", "無茶だ、やめろ"), summary);
        return {Outcome::NoRoom};
    }
    const RunOutcome answer = boxes.AskConfirmation(
        QCoreApplication::translate("dayframes", "本当にやる?"), summary);
    return {answer, answer == RunOutcome::GoAhead ? frameCount : 0};
}

Confirmation ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                        const std::function<std::int32_t()>& freeSpaceKB,
                        const SizeStyle& sizes,
                        const std::function<std::int32_t()>& countFrames) {
    // The window's check: the format's figure, as its summary shows it.
    const RoomQuery oneDisk = [&](std::int64_t, std::int32_t frameCount) {
        // Ignores the frame's bytes, and widens before multiplying so that a large run cannot
        // overflow 32 bits.
        return RunRoom{freeSpaceKB(), std::int64_t(FrameFormatOf(settings).kbPerFrame) * frameCount};
    };
    return ConfirmRun(settings, boxes, oneDisk, sizes, countFrames);
}
