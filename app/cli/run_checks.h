#pragma once

#include <string>

#include "command_line.h"
#include "options.h"

// The refusals a run's options meet before anything is asked, as UsageError (exit 2).

// A pattern whose paths the system cannot take under `root`, or that names two stamps of the
// schedule alike.
void CheckNames(const CommandOptions& options, const std::string& root);

// File times at the stamps that the output's file system would not keep (it clamps them
// quietly), naming the frame they fail at: the run's first or last, since a file system keeps one
// span of times.
void CheckFileTimes(const CommandOptions& options, const CommandLineContext& context,
                    const std::string& root);
