#pragma once

#include <cstdint>
#include <string>

#include "frame_files.h"
#include "frame_writer.h"
#include "live_turns.h"
#include "painting.h"
#include "recorder.h"
#include "run.h"

// The ways RunFrames takes a run's frames through their stages; each counts into `result`.

inline bool StopRequested(const RunOptions& options) {
    return options.stopRequested && options.stopRequested();
}

// Every stamp of every day, as fast as the disk takes them.
void WriteAtDiskSpeed(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                      Recorder& record, RunView& view, const RunOptions& options,
                      RunResult& result);

// Several writers: each takes the next quarter of an hour of the schedule (a minute where a names
// pattern's folders change within it), with its own folders, files and raster (JPEG and PNG: its
// own share of the `options.jobs` encoders), so that no one thread's file creation bounds the
// run; within a span the frames come in stamp order. The progress and the stop are the run's. A
// failure in any writer ends the run (the others end after the frame they are writing). The
// manifest's rows of each span are taken in in the schedule's order, once the spans before it are
// done.
void WriteSpansAtDiskSpeed(const RunSettings& settings, const std::string& root,
                           const CaptionGlyphs& glyphs, SharedFiles& disk, RunView& view,
                           const RunOptions& options, int writers, RunResult& result);

// A manifest lists a frame only once it is durable; a live frame is whole at its name.
Publication PublicationOf(const RunOptions& options);

// Every stamp of every day as fast as the disk takes them, on one writer fed by all the
// `options.jobs` encoders (EncodedWriter).
void WriteEncodedAtDiskSpeed(const RunSettings& settings, const std::string& root,
                             const CaptionGlyphs& glyphs, FrameFiles& files, Recorder& record,
                             RunView& view, const RunOptions& options, RunResult& result);

// A live run's turns from its start: the first frame comes a second or more after its folders
// are made, and after the set-up; the stamps before are not part of the run. `from` is set to
// that start.
LiveTurns StartLive(const RunSettings& settings, const RunOptions& options, const std::string& root,
                    FrameFiles& files, std::int64_t& from);

// Each turn's frame written when the clock reaches it, its folders made well ahead. Through a
// gap the run waits, each stamp of it recorded when its time comes.
void RecordLive(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                FrameFiles& files, Recorder& record, RunView& view, const RunOptions& options,
                LiveTurns& turns, RunResult& result);
