#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "gaps.h"
#include "name_pattern.h"
#include "option_reader.h"
#include "run.h"
#include "schedule.h"
#include "terminal_ui.h"
#include "upload_options.h"

// The command line's options: one table of them, from which reading, --help and the usage
// errors all come (option_reader.h). The benchmark reads its options through the same rows.

// The caption face a run asks for.
enum class CaptionFaceChoice { ByLocale, Japanese, Western };

// What the options ask for: the run's settings and options as the rows put them, and what only
// the command line uses.
struct CommandOptions {
    RunSettings settings;
    RunOptions run;  // the rows' part: what to write, on how many jobs; the rest from the context
    bool jobsGiven = false;  // else by the format
    const char* jpegOnly = nullptr;  // the last option given that only JPEG takes
    CaptionFaceChoice captionFace = CaptionFaceChoice::ByLocale;
    bool live = false;
    bool endGiven = false;
    std::string output;    // bytes as given; empty: beside the program
    std::string manifest;  // bytes as given; "-": standard output; empty: none
    std::string names;  // the --names pattern as given; empty: the default tree
    UploadChoice upload;
    NameCharset namesCharset = NameCharset::Portable;
    NamePattern namePattern;  // parsed from `names` for the format's extension
    bool utc = false;
    bool yes = false;
    bool estimate = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool oldVersionName = false;  // asked for by -v, which is -V now

    TerminalBoxes::Given Given() const {
        return estimate ? TerminalBoxes::Given::EstimateOnly
               : yes    ? TerminalBoxes::Given::Yes
                        : TerminalBoxes::Given::Ask;
    }
};

// The program's options, in --help's order.
const std::vector<OptionRow<CommandOptions>>& ProgramOptions();

// A row of the program's table for another target that holds CommandOptions at `member`.
template <typename Target>
OptionRow<Target> RowFor(const char* name, CommandOptions Target::*member) {
    for (const OptionRow<CommandOptions>& row : ProgramOptions()) {
        if (QLatin1String(row.name) != QLatin1String(name)) continue;
        return {row.name, row.shortName, row.argName, row.help,
                [apply = row.apply, member](Target& target, const std::string& value) {
                    apply(target.*member, value);
                }};
    }
    return {};
}

// The run's options from the program's arguments, checked together (--live is today's; --days
// ends by 9999-12-31). Throws UsageError.
CommandOptions ParseCommandOptions(const std::vector<std::string>& arguments, const QDate& today);

// The values an option takes when they are a few names ("bmp", "jpeg", …), else none.
QStringList OptionValues(const char* name);

// --help: program_text.h.
