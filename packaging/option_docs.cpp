/*
 * Turns the option table and the --help text into two strings, a roff man page and a bash script,
 * which the caller stores. The page is the help cut apart around its options block, with that
 * block rebuilt from the table's rows; wrapped prose is joined into paragraphs before it is
 * escaped. The script reads the same rows, so an option added to the table reaches both results.
 */
#include "option_docs.h"

#include <QRegularExpression>
#include <QStringList>

#include "options.h"
#include "program_text.h"

namespace {

// Text for roff: no request at a line's start, backslashes and hyphens as themselves.
QString Roff(QString text) {
    // Backslashes go first: the other way round, the backslash of each new "\-" would itself
    // become "\e".
    text.replace(u'\\', QStringLiteral("\\e")).replace(u'-', QStringLiteral("\\-"));
    // "\&" prints nothing, so a line starting ".nf" becomes "\&.nf" and is read as text.
    text.replace(QRegularExpression(QStringLiteral("^([.'])"), QRegularExpression::MultilineOption),
                 QStringLiteral("\\&\\1"));
    return text;
}

// The lines --help wrapped for its column, as one paragraph.
QString Flowed(const QString& text) { return text.simplified(); }

QString OptionEntry(const OptionRow<CommandOptions>& row) {
    QString names = row.shortName
                        ? QStringLiteral("\\fB\\-%1\\fR, ").arg(QLatin1Char(row.shortName))
                        : QString();
    // A row named caption-face comes out as \fB\-\-caption\-face\fR.
    names += QStringLiteral("\\fB\\-\\-%1\\fR").arg(Roff(QLatin1String(row.name)));
    if (row.argName) names += QStringLiteral("=\\fI%1\\fR").arg(Roff(QLatin1String(row.argName)));
    // .TP takes the next line as the tag, so names must stay on one line; it holds font escapes
    // already, which Roff would turn into visible text.
    return QStringLiteral(".TP\n") + names + u'\n' + Roff(Flowed(row.help)) + u'\n';
}

// Paragraphs (split at blank lines) of --help's text.
QString Paragraphs(const QString& text) {
    QStringList out;
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts))
        out << QStringLiteral(".PP\n") + Roff(Flowed(paragraph)) + u'\n';
    return out.join(QString());
}

}  // namespace

QString ManPage(const QString& version, const QString& date) {
    const std::vector<OptionRow<CommandOptions>>& rows = ProgramOptions();
    // --help is usage, description, options, notes and exit statuses, in that order.
    const QString help = HelpText(QStringLiteral("dayframes"));
    const QString options = OptionsHelp(rows);
    // The cuts need HelpText to hold this block verbatim and the heading below in English; the
    // Japanese help has another heading.
    const qsizetype optionsAt = help.indexOf(options);
    const qsizetype statusAt = help.indexOf(QStringLiteral("Exit status:\n"));
    const QString usage = help.left(optionsAt);
    const QString description = usage.mid(usage.indexOf(u'\n') + 1);
    // With the options at 200, 1000 characters long, and the statuses at 1500, this takes 300
    // characters from 1200.
    const QString notes =
        help.mid(optionsAt + options.size(), statusAt - optionsAt - options.size());
    const QString statuses = help.mid(statusAt).section(u'\n', 1);

    // The date stands unquoted, so a space in it would split it into two arguments of .TH.
    QString page = QStringLiteral(".TH DAYFRAMES 1 %1 \"dayframes %2\" \"User Commands\"\n")
                       .arg(Roff(date), Roff(version));
    page += QStringLiteral(
        ".SH NAME\ndayframes \\- fills a disk with a day of time\\-stamped "
        "test frames\n");
    page += QStringLiteral(".SH SYNOPSIS\n.B dayframes\n[\\fIOPTION\\fR]...\n");
    page += QStringLiteral(".SH DESCRIPTION\n") + Paragraphs(description);
    page += QStringLiteral(".SH OPTIONS\n");
    for (const OptionRow<CommandOptions>& row : rows) page += OptionEntry(row);
    page += Paragraphs(notes);
    // The statuses are a table, so .nf keeps their line breaks and they skip Flowed; they must end
    // in a newline for .fi to start a line.
    page += QStringLiteral(".SH \"EXIT STATUS\"\n.nf\n") + Roff(statuses) + QStringLiteral(".fi\n");
    page += QStringLiteral(
        ".SH ENVIRONMENT\n"
        "The language of the messages is chosen as gettext chooses it: the first entry of "
        "\\fBLANGUAGE\\fR that is Japanese (ja...) or English (en..., C), unless the locale is "
        "C or POSIX; else the first of \\fBLC_ALL\\fR, \\fBLC_MESSAGES\\fR and \\fBLANG\\fR "
        "that is set: Japanese under a Japanese locale, English otherwise, and under a locale "
        "that is not installed. The bytes are in the locale's character set, '?' for what it "
        "cannot hold; the question takes the locale's yes and no. The window's texts are "
        "Japanese under every locale.\n"
        ".SH FILES\n"
        "Installed in a folder of its own, the program writes its frames beside itself. "
        "Installed system\\-wide (in /usr/bin or /usr/local/bin), it writes them to "
        "\\fI~/dayframes\\fR unless \\fB\\-\\-output\\fR says otherwise.\n"
        ".SH \"SEE ALSO\"\n"
        ".BR strftime (3),\n"
        ".BR locale (7)\n"
        ".PP\n"
        "The README, with examples of every option: "
        "\\fI/usr/share/doc/dayframes/README.md.gz\\fR.\n");
    return page;
}

QString BashCompletion() {
    QStringList names;
    QString cases;
    for (const OptionRow<CommandOptions>& row : ProgramOptions()) {
        const QString name = QStringLiteral("--") + QLatin1String(row.name);
        names << name;
        if (!row.argName) continue;
        const QLatin1String arg(row.argName);
        const QStringList values = OptionValues(row.name);
        // A list of values wins over the argument's name; an argument with neither a list nor a
        // known name gets no case, and completes to nothing.
        const QString words = !values.isEmpty() ? QStringLiteral("-W '%1'").arg(values.join(u' '))
                              : arg == QLatin1String("DIR")  ? QStringLiteral("-d")
                              : arg == QLatin1String("FILE") ? QStringLiteral("-f")
                                                             : QString();
        if (words.isEmpty()) continue;
        const bool paths = !words.startsWith(QLatin1String("-W"));
        // mapfile takes one match a line, so a path with spaces stays whole; "filenames" has
        // readline quote it and mark folders with a slash.
        cases +=
            QStringLiteral(
                "        %1)%2 mapfile -t COMPREPLY < <(compgen -P \"$prefix\" %3 "
                "-- \"$cur\") ;;\n")
                .arg(name, paths ? QStringLiteral(" compopt -o filenames 2>/dev/null;") : QString(),
                     words);
    }
    // Bash usually splits words at '=': "--size=64" arrives as "--size", "=", "64", so the option
    // is two words back, or one when the cursor is on the "=". Where '=' does not split, the whole
    // word is replaced, so prefix puts "--size=" back before each match; cur is assigned last
    // there because the other two read it. That test must precede the one for "-*", which would
    // also match. arg() leaves "%%=" alone, as no digit follows the percent.
    return QStringLiteral(
               "# bash completion for dayframes, written from its option table\n"
               "_dayframes() {\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} option= prefix=\n"
               "    local prev=\n"
               "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    COMPREPLY=()\n"
               "    if [[ $cur == = ]]; then\n"
               "        option=$prev cur=\n"
               "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
               "        option=${COMP_WORDS[COMP_CWORD-2]}\n"
               "    elif [[ $cur == --*=* ]]; then\n"
               "        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}\n"
               "    elif [[ $cur == -* ]]; then\n"
               "        mapfile -t COMPREPLY < <(compgen -W '%1' -- \"$cur\")\n"
               "        return\n"
               "    else\n"
               "        option=$prev\n"
               "    fi\n"
               "    case $option in\n"
               "%2"
               "    esac\n"
               "}\n"
               "complete -F _dayframes dayframes\n")
        .arg(names.join(u' '), cases);
}
