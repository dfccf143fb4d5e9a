#pragma once

#include <QDate>
#include <array>
#include <cstdint>
#include <type_traits>

// The inputs of one run and the one walk over its frame times. Pure: no files, no screen.

enum class FrameSizeChoice { Size320x240, Size640x480 };
enum class ColourDepthChoice { Bits24, Bits32 };

// The bounds and start value of one of the three numbers of a run. The window's steppers and
// start captions, the command line's parser, its help text and its defaults all read this table.
struct SettingRange {
    const char* option;  // the command line's name for it
    std::uint8_t lower;
    std::uint8_t upper;        // the window's steppers stop here
    std::uint8_t scriptUpper;  // the command line's: it may end at 24, midnight, so start at 23
    std::uint8_t initial;
    bool twoDigits;  // shown as "05" rather than "5"
};

// By the value's number, as the stepper buttons' names count them.
enum SettingNumber { kStartHourNumber = 0, kEndHourNumber = 1, kIntervalNumber = 2 };
inline constexpr std::array<SettingRange, 3> kSettingRanges = {{
    {"start", 0, 22, 23, 0, true},
    {"end", 1, 23, 24, 1, true},
    {"interval", 1, 15, 15, 15, false},
}};

// The dates a run can take: the window's picker offers these, the command line takes these. A
// year has four figures in --date, the captions and the manifest's stamps. (The tree's yymmdd
// names repeat every century: runs a hundred years apart share their names.)
inline const QDate kFirstRunDate(100, 1, 1);
inline const QDate kLastRunDate(9999, 12, 31);

struct RunSettings {
    QDate RunDate;  // only year, month and day reach the output
    std::uint8_t StartHour = kSettingRanges[kStartHourNumber].initial;
    std::uint8_t EndHour = kSettingRanges[kEndHourNumber].initial;  // exclusive
    std::uint8_t IntervalSeconds = kSettingRanges[kIntervalNumber].initial;
    FrameSizeChoice FrameSize = FrameSizeChoice::Size320x240;
    ColourDepthChoice ColourDepth = ColourDepthChoice::Bits24;
};

struct FrameStamp {
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;  // briefly up to 59 + 15 while advancing
};

// Moves the stamp on by the interval. Seconds past the minute are dropped, not carried: with 7 s
// the stamp after :56 is :00 of the next minute.
void AdvanceFrameStamp(FrameStamp& stamp, std::uint8_t intervalSeconds);

// Calls action(const FrameStamp&) for every stamp from StartHour:00:00 up to, not including,
// EndHour. An exception from the action ends the walk and passes on; so does an action that
// returns false. Callers keep IntervalSeconds >= 1 and EndHour > StartHour.
template <typename Action>
void EnumerateFrameStamps(const RunSettings& settings, Action&& action) {
    FrameStamp stamp{settings.StartHour, 0, 0};
    do {
        if constexpr (std::is_same_v<decltype(action(stamp)), bool>) {
            if (!action(static_cast<const FrameStamp&>(stamp))) return;
        } else {
            action(static_cast<const FrameStamp&>(stamp));
        }
        AdvanceFrameStamp(stamp, settings.IntervalSeconds);
    } while (stamp.hour < settings.EndHour);
}

// The number of stamps EnumerateFrameStamps yields: (end - start) * 60 * ceil(60 / interval).
std::int32_t CountFrames(const RunSettings& settings);
