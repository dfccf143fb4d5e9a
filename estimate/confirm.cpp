#include "confirm.h"

#include "format_kb.h"

namespace {

constexpr std::int64_t kReserveKB = 512000;  // 500 MB must stay free

}  // namespace

QString RunSummary(const FrameFormat& format, std::int32_t frameCount, std::int64_t totalKB,
                   std::int64_t freeKB, const QString& decimalSeparator) {
    return QString::fromUtf8(format.sizeText) + QString::fromUtf8(format.depthText) + u'\n' +
           QString::number(frameCount) + QStringLiteral("枚の合計サイズ:") +
           FormatKB(totalKB, decimalSeparator) + u'\n' + u'\n' +
           QStringLiteral("ハードディスクの残:") + FormatKB(freeKB, decimalSeparator);
}

std::optional<std::int32_t> ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                                       const RoomQuery& room, const QString& decimalSeparator,
                                       const std::function<std::int32_t()>& countFrames) {
    if (!(settings.EndHour > settings.StartHour)) {
        boxes.ShowHourBox(QStringLiteral("そんなアホな時間設定があるかい"));
        return std::nullopt;
    }
    const FrameFormat& format = FrameFormatOf(settings);
    const std::int32_t frameCount = countFrames ? countFrames() : CountFrames(settings);
    const std::int64_t totalKB = std::int64_t(frameCount) * format.kbPerFrame;
    const RunRoom tightest = room(format.kbPerFrame, frameCount);
    const QString summary =
        RunSummary(format, frameCount, totalKB, tightest.freeKB, decimalSeparator);

    if (tightest.freeKB - tightest.neededKB < kReserveKB) {
        boxes.ShowRefusal(QStringLiteral("無茶だ、やめろ"), summary);
        return std::nullopt;
    }
    if (!boxes.AskConfirmation(QStringLiteral("本当にやる?"), summary)) return std::nullopt;
    return frameCount;
}

std::optional<std::int32_t> ConfirmRun(const RunSettings& settings, EstimateBoxes& boxes,
                                       const std::function<std::int32_t()>& freeSpaceKB,
                                       const QString& decimalSeparator,
                                       const std::function<std::int32_t()>& countFrames) {
    const RoomQuery oneDisk = [&](std::int64_t kbPerFrame, std::int32_t frameCount) {
        return RunRoom{freeSpaceKB(), kbPerFrame * frameCount};
    };
    return ConfirmRun(settings, boxes, oneDisk, decimalSeparator, countFrames);
}
