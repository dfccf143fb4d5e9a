/*
 * Turns a size and a depth choice into a reference to one row of a constant table, which stays
 * valid for the whole program.
 */
#include "frame_format.h"

#include <QtGlobal>

namespace {

// The texts as the window shows them, marked for the command line's translations.
constexpr FrameFormat kFormats[] = {
    {320, 240, 24, 226, QT_TRANSLATE_NOOP("dayframes", "320X240の"),
     QT_TRANSLATE_NOOP("dayframes", "24bit画像:1枚あたり226KB")},
    {320, 240, 32, 301, QT_TRANSLATE_NOOP("dayframes", "320X240の"),
     QT_TRANSLATE_NOOP("dayframes", "32bit画像:1枚あたり301KB")},
    {640, 480, 24, 901, QT_TRANSLATE_NOOP("dayframes", "640X480の"),
     QT_TRANSLATE_NOOP("dayframes", "24bit画像:1枚あたり901KB")},
    {640, 480, 32, 1201, QT_TRANSLATE_NOOP("dayframes", "640X480の"),
     QT_TRANSLATE_NOOP("dayframes", "32bit画像:1枚あたり1201KB")},
};

}  // namespace

const FrameFormat& ChooseFrameFormat(FrameSizeChoice size, ColourDepthChoice depth) {
    // Rows go by size, then depth: 640x480 at 32 bits gives 2 + 1 = 3, the last row, so kFormats
    // must keep its order.
    const int row = (size == FrameSizeChoice::Size320x240 ? 0 : 2) +
                    (depth == ColourDepthChoice::Bits24 ? 0 : 1);
    return kFormats[row];
}
