#pragma once

#include <QString>
#include <cstdint>

#include "schedule.h"

// The four size and depth choices: the run's frame geometry, and the per-frame figure and texts
// the estimate shows. The KB figures are constants of the table, never computed from the
// geometry.
struct FrameFormat {
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;
    std::int32_t kbPerFrame;
    const char* sizeText;   // UTF-8, as the window shows it; translated where it is used
    const char* depthText;  // UTF-8, as the window shows it; translated where it is used
};

const FrameFormat& ChooseFrameFormat(FrameSizeChoice size, ColourDepthChoice depth);

inline const FrameFormat& FrameFormatOf(const RunSettings& settings) {
    return ChooseFrameFormat(settings.FrameSize, settings.ColourDepth);
}
