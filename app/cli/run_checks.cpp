/*
 * Two checks that refuse a run's options by throwing UsageError with the finished text, and return
 * quietly when the options hold. The name check asks one question after another and stops at the
 * first problem; the file time check tries the two ends of the run against the file system under
 * the root.
 */
#include "run_checks.h"

#include "cli_text.h"
#include "failure.h"
#include "file_time_range.h"
#include "local_instants.h"
#include "name_schedule.h"
#include "option_reader.h"

void CheckNames(const CommandOptions& options, const std::string& root) {
    QString problem = options.namePattern.PathProblem(root.size());
    if (problem.isEmpty())
        problem = ZoneNameProblem(options.namePattern, options.settings, options.run.days);
    // Each further check runs only while the text is still empty, so the first problem found is
    // the one told.
    if (problem.isEmpty()) {
        if (const auto shared =
                FirstSharedName(options.namePattern, options.settings, options.run.days))
            problem = SharedNameText(*shared);
    }
    if (!problem.isEmpty()) throw UsageError{NamePatternRefusal(options.names, problem)};
}

void CheckFileTimes(const CommandOptions& options, const CommandLineContext& context,
                    const std::string& root) {
    if (options.run.fileTimes != FileTimes::Stamp) return;
    const RunSettings& s = options.settings;
    FrameStamp last;
    // The callback overwrites `last` at every stamp, which leaves the final one of the day's
    // schedule.
    EnumerateFrameStamps(s, [&](const FrameStamp& stamp) { last = stamp; });
    // With days = 3 from 1 May the second end is on 3 May; with days = 1 both ends are on RunDate.
    const std::pair<QDate, FrameStamp> ends[] = {
        {s.RunDate, FrameStamp{s.StartHour, 0, 0}}, {s.RunDate.addDays(options.run.days - 1), last}};
    for (const auto& [date, stamp] : ends) {
        const Instant at = LocalInstants(date).Earliest(stamp);
        if (EveryFileSystemKeeps(at) || KeepsFileTime(context.fileCalls, root, at)) continue;
        const QString frame = QStringLiteral("%1 %2:%3:%4")
                                  .arg(date.toString(Qt::ISODate))
                                  .arg(stamp.hour, 2, 10, QChar(u'0'))
                                  .arg(stamp.minute, 2, 10, QChar(u'0'))
                                  .arg(stamp.second, 2, 10, QChar(u'0'));
        // The path and the frame go in by one arg() call, so a "%2" within the path is not taken
        // for a place to fill.
        throw UsageError{
            Cli::tr("invalid %1 %2 for '--%3' (%4)")
                .arg(Cli::tr("time"), QStringLiteral("'stamp'"), QStringLiteral("mtime"),
                     Cli::tr("the file system of '%1' cannot keep the file time of the frame of %2")
                         .arg(PathText(root).chopped(1), frame))};
    }
}
