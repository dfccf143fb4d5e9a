/*
 * Composes the texts the program prints about itself: version, help and the hints after an error.
 * The help joins separately translated pieces around the option table, whose rows are translated
 * in a copy.
 */
#include "program_text.h"

#include "cli_text.h"
#include "exit_status.h"
#include "options.h"

QString VersionText(const QString& program, const QString& version) {
    return program + u' ' + version + u'\n' +
           Cli::tr(
               "Copyright (C) 2026 dayframes developers.\n"
               "License MIT: <https://opensource.org/licenses/MIT>.\n"
               "This is free software: you are free to change and redistribute it.\n"
               "There is NO WARRANTY, to the extent permitted by law.\n");
}

QString OldVersionNameNote() {
    return Cli::tr("-v is -V now, and will be --verbose in the next release");
}

QString TryHelpText(const QString& program) {
    return Cli::tr("Try '%1 --help' for more information.\n").arg(program);
}

namespace {

// The option table with its texts in the run's language (dayframes_help_ja.ts: the texts as the
// table makes them, figures filled in).
std::vector<OptionRow<CommandOptions>> TranslatedRows() {
    // A copy, because ProgramOptions() returns the shared table, whose English texts are the
    // translation keys.
    std::vector<OptionRow<CommandOptions>> rows = ProgramOptions();
    for (OptionRow<CommandOptions>& row : rows) row.help = Cli::tr(row.help.toUtf8().constData());
    return rows;
}

}  // namespace

QString HelpText(const QString& program) {
    QStringList stops;
    for (const StopSignal& stop : kStopSignals) stops << QLatin1String(stop.name);
    // Split off so that the list reads "A, B and C"; kStopSignals must not be empty.
    const QString last = stops.takeLast();
    // arg() is applied to the first and last pieces separately, never to the joined text: the
    // option help contains "%5N", which arg() would take for a place marker. The margin is kept in
    // KB, so / 1024 gives the MB shown.
    return Cli::tr(
               "Usage: %1 [OPTION]...\n"
               "Writes time-stamped BMP, JPEG or PNG frames into yymmdd/yymmddHH/yymmddHHMMSS\n"
               "(.bmp, .jpg, .png), as the window does, without one. Without options it opens\n"
               "its window.\n\n")
               .arg(program) +
           OptionsHelp(TranslatedRows()) +
           Cli::tr(
               "\nThe run takes the window's checks: the end hour after the start hour, and\n"
               "%1 MB left free on the disk of --output after it. %2 and %3\n"
               "end it after the frame being written.\n\n")
               .arg(kFreeMarginKB / 1024)
               .arg(stops.join(QStringLiteral(", ")), last) +
           ExitStatusHelp();
}
