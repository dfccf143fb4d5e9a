#pragma once

#include <cstdint>

#include "live_turns.h"
#include "painting.h"
#include "run_options.h"
#include "schedule.h"

// The run's entry points: a whole run, its planned manifest, its count and its encoded frames'
// bound.

// The bytes of an encoded frame of the run, a bound over every caption it paints: the largest
// file over the characters each place of its captions takes, found by a climb, and a little
// more. The estimate holds the run to it.
std::int64_t EncodedFrameBytes(const RunSettings& settings, const RunOptions& options,
                               const CaptionGlyphs& glyphs);
// That in KiB, rounded up: the estimate's figure per frame.
inline std::int64_t EncodedFrameKB(const RunSettings& settings, const RunOptions& options,
                                   const CaptionGlyphs& glyphs) {
    return (EncodedFrameBytes(settings, options, glyphs) + 1023) / 1024;
}

// One whole run: the dated tree under the output root, one frame file (BMP, JPEG or PNG) per
// stamp of the schedule (less the gaps), a manifest row for each stamp it reaches, the progress
// and busy cursor while it lasts, and the "<start> - <end>" message at its end.
// A live run counts its frames again from the moment it starts, after `liveFrom`. A Failure ends
// the run at the frame where it happened: what was written stays, every frame whole, the cursor and
// progress bar are restored, no message is shown. A stop request does the same without one.
RunResult RunFrames(const RunSettings& settings, RunView& view, const RunOptions& options);

// What the run would write, without writing: into `manifest`, a row for each stamp the run would
// reach, "planned" with its frame's bytes (an encoded frame's `encodedBytes`, the estimate's
// bound), or "off" or "dropped" as the gaps say. Finishes the manifest.
void WritePlannedManifest(const RunSettings& settings, const RunOptions& options,
                          std::int64_t encodedBytes, Manifest& manifest);

// The frames RunFrames writes for `settings` and `options`: CountFrames times the days, or for a
// live run CountLiveFrames from `liveFrom`, less the gaps. The estimate counts with it too.
std::int32_t CountRunFrames(const RunSettings& settings, const RunOptions& options);
// Those of the run's `day`th date (0 the first).
std::int32_t CountDateFrames(const RunSettings& settings, const RunOptions& options, int day);
