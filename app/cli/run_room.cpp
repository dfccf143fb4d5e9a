#include "run_room.h"

#include <QCoreApplication>
#include <algorithm>

#include "cli_text.h"
#include "confirm.h"
#include "name_schedule.h"
#include "output_names.h"
#include "run_paths.h"

std::vector<std::string> DateFoldersOf(const RunSettings& settings, const RunOptions& run,
                                       const std::string& root) {
    std::vector<std::string> dateFolders;
    for (int day = 0; day < run.days; ++day) {
        const QDate date = settings.RunDate.addDays(day);
        if (!run.names) {
            dateFolders.push_back(DateFolderPath(root, date));
            continue;
        }
        OutputNames names(root, date, "", run.names);
        names.SetStamp({settings.StartHour, 0, 0});
        dateFolders.emplace_back(names.Levels() > 0 ? names.LevelPath(0) : std::string_view(root));
    }
    return dateFolders;
}

// Each date folder that is there already may lead to a disk of its own: every disk is held to
// the margin for the frames and folders that go there, by its real figure and its blocks. A
// names pattern's folders are counted on every disk.
RunRoom TightestRoom(const RunSettings& settings, const RunOptions& run, const std::string& root,
                     const FreeSpaceSource& source, std::int64_t frameBytes) {
    const std::vector<std::string> dateFolders = DateFoldersOf(settings, run, root);
    const std::int64_t folders = run.names ? CountNameFolders(*run.names, settings, run.days) : 0;
    const auto framesOfDate = [&](std::size_t day) -> std::int64_t {
        return CountDateFrames(settings, run, int(day));
    };
    const int hours = settings.EndHour - settings.StartHour;
    const std::int64_t framesPerHour = CountFrames(settings) / std::max(hours, 1);
    const std::int64_t figureKB =
        IsEncoded(run.fileFormat) ? 0 : FrameFormatOf(settings).kbPerFrame;
    RunRoom tightest;
    bool first = true;
    for (const RunDisk& disk : RunDisks(root, dateFolders, framesOfDate, source)) {
        std::int64_t neededKB = NeededKB(disk, frameBytes, hours, framesPerHour);
        if (run.names) {
            // The pattern's folders rather than the dated tree's: a block each, and the entries.
            constexpr std::int64_t kEntryBytes = 32;
            const std::int64_t block = disk.blockBytes;
            neededKB = disk.frames * OnDiskKB(frameBytes, block) + folders * OnDiskKB(block, block) +
                       OnDiskKB((disk.frames + folders) * kEntryBytes, block);
        }
        // Never less than the summary's own figure.
        const RunRoom here{disk.freeKB, std::max(neededKB, disk.frames * figureKB)};
        if (first || here.freeKB - here.neededKB < tightest.freeKB - tightest.neededKB)
            tightest = here;
        first = false;
    }
    return tightest;
}

void ReportNoRoom(const RunSettings& settings, const RunResult& result, std::int64_t encodedBytes,
                  std::int64_t freeKB, const QLocale& locale, const TerminalStreams& streams) {
    const std::int64_t encodedKB = (encodedBytes + 1023) / 1024;
    const FrameFormat& format = FrameFormatOf(settings);
    const std::int64_t kbPerFrame = encodedKB != 0 ? encodedKB : format.kbPerFrame;
    PrintMessage(streams.err, QCoreApplication::translate("dayframes", "無茶だ、やめろ") + u'\n' +
                                  RunSummary(format, result.planned, result.planned * kbPerFrame,
                                             freeKB, SizeStyle(locale.decimalPoint(), true),
                                             encodedKB));
}
