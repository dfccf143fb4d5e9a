/*
 * Writes the run's dates in order through one frame writer, with a single frame counter that
 * carries over from day to day.
 */
#include "run_paths.h"
#include "write_date.h"

void WriteAtDiskSpeed(const RunSettings& settings, const std::string& root, FrameWriter& writer,
                      Recorder& record, RunView& view, const RunOptions& options,
                      RunResult& result) {
    std::uint64_t counter = 0;
    // The last callback sets result.stopped, so a stop ends this loop too.
    for (int day = 0; day < options.days && !result.stopped; ++day) {
        WriteDate(
            settings, settings.RunDate.addDays(day), root, writer, record, options, counter,
            [&] {
                ++result.written;
                view.StepProgress();
            },
            [&] { return !(result.stopped = StopRequested(options)); });
    }
}
