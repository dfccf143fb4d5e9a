#pragma once

#include <functional>
#include <string>

#include "painting.h"
#include "run_options.h"
#include "run_plan.h"
#include "schedule.h"

class EncodePool;
class SharedFiles;

// What every part of one run reads: its settings, options and plan, where it writes, and what it
// shares; passed whole instead of its pieces one by one.
struct RunContext {
    const RunSettings& settings;
    const RunOptions& options;  // their stop request asks the disk's room too
    const RunPlan& plan;
    const std::string& root;  // ends in '/'
    const CaptionGlyphs& glyphs;
    SharedFiles& disk;
    RunView& view;
    RunResult& result;
    EncodePool* encoders = nullptr;  // JPEG and PNG: the run's one pool
    // The stop request alone, without the room check: what a live frame looks at between its
    // last wait and its rename, where no system call may come.
    const std::function<bool()>* stopAlone = nullptr;

    bool StopRequested() const { return options.stopRequested && options.stopRequested(); }
    bool StopAloneRequested() const { return stopAlone && *stopAlone && (*stopAlone)(); }
};
