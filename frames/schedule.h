#pragma once

#include <QDate>
#include <cstdint>

// The inputs of one run and the one walk over its frame times. Pure: no files, no screen.

enum class FrameSizeChoice { Size320x240, Size640x480 };
enum class ColourDepthChoice { Bits24, Bits32 };

struct RunSettings {
    QDate RunDate;                      // only year, month and day reach the output
    std::uint8_t StartHour = 0;         // 0..22
    std::uint8_t EndHour = 1;           // 1..23, exclusive
    std::uint8_t IntervalSeconds = 15;  // 1..15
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
// EndHour. An exception from the action ends the walk and passes on. Callers keep
// IntervalSeconds >= 1 and EndHour > StartHour.
template <typename Action>
void EnumerateFrameStamps(const RunSettings& settings, Action&& action) {
    FrameStamp stamp{settings.StartHour, 0, 0};
    do {
        action(static_cast<const FrameStamp&>(stamp));
        AdvanceFrameStamp(stamp, settings.IntervalSeconds);
    } while (stamp.hour < settings.EndHour);
}

// The number of stamps EnumerateFrameStamps yields: (end - start) * 60 * ceil(60 / interval).
std::int32_t CountFrames(const RunSettings& settings);
