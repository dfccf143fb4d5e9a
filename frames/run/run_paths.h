#pragma once

#include <memory>

#include <cstdint>

#include "frame_files.h"
#include "live_turns.h"
#include "recorder.h"
#include "run_context.h"

// The ways RunFrames takes a run's frames through their stages; each counts into the run's
// result.

// The one writer: every stamp of every day in order, on the run's own thread, as fast as the
// disk takes them.
// A writer's publication, its own: the local tree's files, or a connection to the server of an
// upload.
std::unique_ptr<FramePublication> PublicationOf(const RunContext& run);

void WriteInOrder(const RunContext& run, FramePublication& files, Recorder& record);

// Several writers (the plan's): each takes the next span of the schedule (whole folders: an hour,
// or the pattern's), with its own files and pictures (JPEG and PNG: its lane of the run's encoder
// pool), so that no two writers create in one folder; within a span the frames come in stamp
// order. The progress and the stop are the run's. A failure in any writer, or a writer that
// cannot start, ends the run (the others end after the frame they are writing). The manifest's
// rows of each span are taken in in the schedule's order, once the spans before it are done.
void WriteSpans(const RunContext& run);

// A live run's turns from its start: the first frame comes a second or more after its folders
// are made, and after the set-up; the stamps before are not part of the run. `from` is set to
// that start.
LiveTurns StartLive(const RunContext& run, FramePublication& files, std::int64_t& from);

// Each turn's frame written when the clock reaches it, its folders made well ahead. Through a
// gap the run waits, each stamp of it recorded when its time comes.
void RecordLive(const RunContext& run, FramePublication& files, Recorder& record, LiveTurns& turns);
