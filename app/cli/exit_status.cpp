/*
 * Builds the texts that say how a run ended: a signal's name and the table of exit statuses. Both
 * functions read kStopSignals, so a signal added there gets its name and its place in the table
 * together. The meanings are stored untranslated and go through Cli::tr when the table is built,
 * in the language then in use.
 */
#include "exit_status.h"

#include <QStringList>

#include "cli_text.h"

namespace {

struct StatusRow {
    const char* shown;    // the status as --help gives it, with the gap to its meaning
    const char* meaning;  // lines joined by '\n'; %1: the stop signals' statuses
};

constexpr StatusRow kStatusRows[] = {
    {"0    ", QT_TRANSLATE_NOOP("cli", "done, or the estimate shown")},
    {"1    ", QT_TRANSLATE_NOOP("cli",
                             "the run failed, or its output could not be written; what was "
                             "written\nstays, every frame whole")},
    {"2    ", QT_TRANSLATE_NOOP("cli",
                             "bad usage, or an --output or --manifest that cannot be used; "
                             "nothing\nwritten")},
    {"3    ", QT_TRANSLATE_NOOP("cli",
                             "refused: the hours, the free space, nothing left to record or to "
                             "write,\nor the confirmation declined or not possible")},
    {"128+N  ", QT_TRANSLATE_NOOP("cli", "stopped by signal N (%1); the frames\nwritten so far "
                                         "stay, every one whole")},
};

// Two spaces of margin plus the five characters of "0    ".
constexpr int kContinuationIndent = 7;

}  // namespace

QString SignalName(int signal) {
    for (const StopSignal& stop : kStopSignals)
        if (stop.number == signal) return QLatin1String(stop.name);
    return QStringLiteral("signal %1").arg(signal);
}

QString ExitStatusHelp() {
    QStringList statuses;
    // With SIGINT as 2 the first entry is 128 + 2, "130 Ctrl+C".
    for (const StopSignal& stop : kStopSignals)
        statuses << QStringLiteral("%1 %2").arg(kExitSignalBase + stop.number).arg(stop.name);
    QString text = Cli::tr("Exit status:\n");
    for (const StatusRow& row : kStatusRows) {
        QString meaning = Cli::tr(row.meaning);
        // Only the signals' row has the marker; arg() on a text without one makes Qt print a
        // warning.
        if (meaning.contains(QLatin1String("%1")))
            meaning = meaning.arg(statuses.join(QStringLiteral(", ")));
        // Split after translation, so a translation may break its lines elsewhere.
        const QStringList lines = meaning.split(u'\n');
        text += QStringLiteral("  ") + QLatin1String(row.shown) + lines.first() + u'\n';
        for (const QString& more : lines.mid(1))
            text += QString(kContinuationIndent, u' ') + more + u'\n';
    }
    return text;
}
