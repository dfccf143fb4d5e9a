#pragma once

#include <QLocale>
#include <cstdint>
#include <string>
#include <vector>

#include "confirm.h"
#include "free_space.h"
#include "run_options.h"
#include "terminal_ui.h"

// The room a run needs on the disks it writes to, and what it says when it ran out part-way.

// The folders that stand for the run's dates: a pattern's first level, or the root alone.
std::vector<std::string> DateFoldersOf(const RunSettings& settings, const RunOptions& run,
                                       const std::string& root);

// The disk with the least to spare once its frames and folders are counted.
RunRoom TightestRoom(const RunSettings& settings, const RunOptions& run, const std::string& root,
                     const FreeSpaceSource& source, std::int64_t frameBytes);

// A run ended for want of room: the refusal, as the estimate would give it now.
void ReportNoRoom(const RunSettings& settings, const RunResult& result, std::int64_t encodedBytes,
                  std::int64_t freeKB, const QLocale& locale, const TerminalStreams& streams);
