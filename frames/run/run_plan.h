#pragma once

#include <cstddef>
#include <string>

#include "frame_files.h"
#include "run_options.h"
#include "schedule.h"

// What one writer takes at a time: whole folders of the frames' paths, so that no two writers
// ever create in one folder.
enum class SpanKind {
    Minute,  // a pattern whose folders change within an hour (minutes, seconds, instants, counts)
    Hour,    // the default layout's hour folders, or a pattern's
    Day,     // a pattern whose folders change with the date only
    Run,     // a pattern whose folders never change: the whole run is one writer's
};

// Past this many writers at disk speed the copies into the page cache and the creates gain
// nothing: measured on ext4, tmpfs and xfs (bench/).
inline constexpr int kMostWriters = 4;
// An encoded run's writers: one for this many encoders keeps every encoder busy (a file's create
// and write take a small part of an encoding).
inline constexpr int kEncodersPerWriter = 4;
// The frames each encoder has finished or in hand ahead of the writers, at most.
inline constexpr int kSlotsPerEncoder = 8;
// The cores a run takes by default, at most.
inline constexpr int kMostJobs = 16;

// A run's shape, decided once from its settings, its options and the machine, before anything
// starts: the descriptor budget, the writers, the encoder pool, the command line's --verbose and
// the bench all read it.
struct RunPlan {
    int jobs = 1;            // the options' jobs, or the cores when they leave it to the machine
    bool fromCores = false;  // jobs from the cores, not told
    int writers = 1;         // 1: the run's own thread, every stamp in order
    int encoders = 0;        // JPEG and PNG: the threads of the run's one encoder pool
    int queue = 0;           // each writer's frames in the pool at once
    SpanKind span = SpanKind::Hour;
    int spans = 1;  // of the run, in the schedule's order
    Publication publication = Publication::InPlace;
    std::size_t descriptors = 0;  // the budget all writers share
};

// The plan of a run of `settings` and `options` by a process that can open `spareDescriptors`
// more descriptors.
RunPlan PlanRun(const RunSettings& settings, const RunOptions& options,
                std::size_t spareDescriptors);

// The folders a writer takes whole, for the names the run gives its frames.
SpanKind SpanOf(const RunOptions& options);

// The plan in words, for --verbose and the bench: "2 writers, 8 encoding (15 cores), each
// writer taking whole hours".
std::string PlanText(const RunPlan& plan, bool live);
