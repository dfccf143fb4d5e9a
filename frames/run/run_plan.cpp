/*
 * Works out the shape of a run from its options and the machine: jobs first, then the spans the
 * schedule is cut into, then the writers, and from those the encoders, queue and descriptor
 * budget. Each step reads the ones before it, so their order matters. The plan can also be put
 * into words.
 */
#include "run_plan.h"

#include <algorithm>

#include "descriptor_budget.h"
#include "name_pattern.h"

SpanKind SpanOf(const RunOptions& options) {
    if (!options.names) return SpanKind::Hour;
    const unsigned uses = options.names->FolderUses();
    // Tested from the finest unit up: folders that use both hour and minute change each minute, so
    // the minute decides.
    if (uses & (kUsesMinute | kUsesSecond | kUsesInstant | kUsesCounter)) return SpanKind::Minute;
    if (uses & kUsesHour) return SpanKind::Hour;
    if (uses & kUsesDate) return SpanKind::Day;
    return SpanKind::Run;
}

namespace {

int SpansOf(const RunSettings& settings, const RunOptions& options, SpanKind span) {
    const int hours = settings.EndHour - settings.StartHour;
    switch (span) {
        case SpanKind::Minute:
            // Two days from hour 9 to 17 give 2 * 8 * 60 = 960 spans.
            return options.days * hours * 60;
        case SpanKind::Hour:
            return options.days * hours;
        case SpanKind::Day:
            return options.days;
        case SpanKind::Run:
            break;
    }
    return 1;
}

// The writers a run of `jobs` would take of itself: BMP's write, an encoded run's encode.
int WritersFor(const RunOptions& options, int jobs) {
    if (options.writers > 0) return options.writers;
    if (!IsEncoded(options.fileFormat)) return jobs;
    // Rounded up, so a few encoders still get a writer: 9 jobs at 4 per writer give 3.
    return (jobs + kEncodersPerWriter - 1) / kEncodersPerWriter;
}

}  // namespace

RunPlan PlanRun(const RunSettings& settings, const RunOptions& options,
                std::size_t spareDescriptors) {
    RunPlan plan;
    plan.fromCores = options.jobs <= 0;
    const int cores = plan.fromCores && options.cores ? std::max(options.cores(), 1) : 1;
    const int most = IsEncoded(options.fileFormat) ? kMostJobs : kMostWriters;
    // The cap holds only for a count taken from the cores; jobs given in the options are kept as
    // they are.
    plan.jobs = plan.fromCores ? std::min(cores, most) : options.jobs;
    // A server's folders take frames from several connections at once: minutes spread them.
    plan.span = options.upload && options.writers > 1 ? SpanKind::Minute : SpanOf(options);
    // At least 1 even for an empty range of hours, since the clamp below needs an upper bound no
    // lower than its lower one.
    plan.spans = std::max(SpansOf(settings, options, plan.span), 1);
    plan.writers = options.live ? 1 : std::clamp(WritersFor(options, plan.jobs), 1, plan.spans);
    if (IsEncoded(options.fileFormat)) {
        // Live frames are encoded one at a time, each ahead of its stamp.
        plan.encoders = options.live ? 1 : plan.jobs;
        // The slots are shared among the writers: 16 encoders and 4 writers give 8 * 16 / 4 = 32
        // each, and never fewer than 2.
        plan.queue = std::max(kSlotsPerEncoder * plan.encoders / plan.writers, 2);
    }
    if (options.live) {
        plan.publication = Publication::WholeOnly;
    } else {
        plan.publication = options.manifest ? Publication::InPlaceDurable : Publication::InPlace;
    }
    plan.descriptors = BudgetOf(spareDescriptors, plan.writers);
    return plan;
}

std::string PlanText(const RunPlan& plan, bool live) {
    if (live) return "1 writer, in stamp order (live)";
    std::string text = std::to_string(plan.writers) + (plan.writers == 1 ? " writer" : " writers");
    if (plan.encoders > 0) text += ", " + std::to_string(plan.encoders) + " encoding";
    text += plan.fromCores ? " (" + std::to_string(plan.jobs) + " of the cores)" : " (--jobs)";
    if (plan.writers == 1) return text + ", in stamp order";
    switch (plan.span) {
        case SpanKind::Minute:
            return text + ", each writer taking whole minutes";
        case SpanKind::Hour:
            return text + ", each writer taking whole hours";
        // A plan with a single span has one writer and has returned above, so only days get past
        // here.
        case SpanKind::Day:
        case SpanKind::Run:
            break;
    }
    return text + ", each writer taking whole days";
}
