#include "frame_format.h"

namespace {

constexpr FrameFormat kFormats[] = {
    {320, 240, 24, 226, "320X240の", "24bit画像:1枚あたり226KB"},
    {320, 240, 32, 301, "320X240の", "32bit画像:1枚あたり301KB"},
    {640, 480, 24, 901, "640X480の", "24bit画像:1枚あたり901KB"},
    {640, 480, 32, 1201, "640X480の", "32bit画像:1枚あたり1201KB"},
};

}  // namespace

const FrameFormat& ChooseFrameFormat(FrameSizeChoice size, ColourDepthChoice depth) {
    const int row = (size == FrameSizeChoice::Size320x240 ? 0 : 2) +
                    (depth == ColourDepthChoice::Bits24 ? 0 : 1);
    return kFormats[row];
}
