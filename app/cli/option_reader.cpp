/*
 * Reads the command line against a table of option names and lays out the help text for the same
 * options. ReadOptions walks the arguments once, resolves long names through LongOption and
 * collects the values by row index. The multimap then hands them back in the rows' order, not the
 * order typed, with repeated values of one row in the order given. Mistakes leave as a UsageError,
 * before any value is returned.
 */
#include "option_reader.h"

#include <QRegularExpression>
#include <QStringList>
#include <string_view>

#include "cli_text.h"
#include "failure.h"

namespace {

constexpr int kHelpColumn = 28;  // where the options' texts start in --help

QString Quoted(const std::string& bytes) { return u'\'' + PathText(bytes) + u'\''; }

// The words usage errors name the options' values by, for the translation: Cli::tr(what).
[[maybe_unused]] constexpr const char* kValueWords[] = {
    QT_TRANSLATE_NOOP("cli", "hour"),           QT_TRANSLATE_NOOP("cli", "interval"),
    QT_TRANSLATE_NOOP("cli", "number of days"), QT_TRANSLATE_NOOP("cli", "number of jobs"),
    QT_TRANSLATE_NOOP("cli", "percentage"),     QT_TRANSLATE_NOOP("cli", "quality"),
    QT_TRANSLATE_NOOP("cli", "sampling"),       QT_TRANSLATE_NOOP("cli", "set"),
    QT_TRANSLATE_NOOP("cli", "size"),           QT_TRANSLATE_NOOP("cli", "depth"),
    QT_TRANSLATE_NOOP("cli", "face"),           QT_TRANSLATE_NOOP("cli", "format"),
    QT_TRANSLATE_NOOP("cli", "time"),           QT_TRANSLATE_NOOP("cli", "number of connections"),
};

}  // namespace

// The pattern admits no sign or blank in front, and its three digits keep toInt far from overflow:
// "007" is 7, while "1000" is refused whatever `high` is. Text that does not match becomes -1,
// which is refused only because `low` is 0 or more, so callers must keep it so.
int NumberOption(const std::string& value, const char* option, int low, int high,
                 const char* what) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString text = PathText(value);
    const int n = digits.match(text).hasMatch() ? text.toInt() : -1;
    if (n < low || n > high) {
        throw UsageError{Cli::tr("invalid %1 %2 for '--%3' (%4 to %5)")
                             .arg(Cli::tr(what), Quoted(value), QLatin1String(option))
                             .arg(low)
                             .arg(high)};
    }
    return n;
}

namespace {

// Returns the row that `name` means. An exact match wins at once, even where it is also the start
// of a longer name; otherwise exactly one row may begin with it. With rows "live" and "list",
// "--liv" finds the first and "--li" is ambiguous. `typed` serves the messages only.
std::size_t LongOption(const std::vector<OptionName>& names, const std::string& name,
                       const std::string& typed) {
    std::size_t found = names.size();
    QStringList candidates;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (name == names[i].name) return i;
        if (std::string_view(names[i].name).substr(0, name.size()) == name) {
            found = i;
            candidates << QStringLiteral("'--%1'").arg(QLatin1String(names[i].name));
        }
    }
    if (candidates.size() == 1) return found;
    if (candidates.isEmpty())
        throw UsageError{Cli::tr("unrecognized option %1").arg(Quoted(typed))};
    throw UsageError{Cli::tr("option %1 is ambiguous; possibilities: %2")
                         .arg(Quoted(typed), candidates.join(u' '))};
}

}  // namespace

std::multimap<std::size_t, std::string> ReadOptions(const std::vector<OptionName>& names,
                                                    const std::vector<std::string>& arguments) {
    std::multimap<std::size_t, std::string> values;
    // A row that does not repeat drops its earlier value first, so the last one given counts.
    const auto given = [&](std::size_t row, std::string value) {
        if (!names[row].repeats) values.erase(row);
        values.emplace(row, std::move(value));
    };
    bool operands = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // An empty argument and a lone "-" count as operands too, and after "--" everything does.
        // As no operands are taken, a "--" passes only as the last argument.
        if (operands || arg.size() < 2 || arg[0] != '-') {
            throw UsageError{Cli::tr("extra operand %1").arg(Quoted(arg))};
        }
        if (arg == "--") {
            operands = true;
            continue;
        }
        if (arg[1] != '-') {
            // Each letter of a bundle is an option of its own: "-ab" gives the rows of a and b.
            for (const char c : arg.substr(1)) {
                std::size_t row = names.size();
                bool old = false;
                for (std::size_t r = 0; r < names.size(); ++r) {
                    if (names[r].shortName == c || names[r].oldShortName == c) {
                        row = r;
                        old = names[r].shortName != c;
                    }
                }
                if (row == names.size())
                    throw UsageError{
                        Cli::tr("invalid option -- %1").arg(Quoted(std::string(1, c)))};
                // The braces make a two-character string, such as "-v", by which the row's apply
                // can tell the old letter from the current one.
                given(row, old ? std::string{'-', c} : std::string());
            }
            continue;
        }
        const std::size_t equals = arg.find('=');
        // For "--jobs=4", `equals` is 6 and the name is the 4 characters from index 2, "jobs".
        // Without "=", npos as the length takes the rest.
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const std::size_t row = LongOption(names, name, arg.substr(0, equals));
        // Messages below show the full name even when a prefix was typed.
        const QString shown = QStringLiteral("--") + QLatin1String(names[row].name);
        if (!names[row].takesValue) {
            if (equals != std::string::npos)
                throw UsageError{
                    Cli::tr("option '%1' doesn't allow an argument").arg(shown)};
            given(row, {});
            continue;
        }
        if (equals != std::string::npos) {
            given(row, arg.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // The next argument is taken as it stands, even if it begins with "-", and the
            // increment keeps the loop from reading it again as an option.
            given(row, arguments[++i]);
        } else {
            throw UsageError{Cli::tr("option '%1' requires an argument").arg(shown)};
        }
    }
    return values;
}

QString OptionLines(const std::vector<std::pair<QString, QString>>& namesAndHelp) {
    QString text;
    for (const auto& [left, help] : namesAndHelp) {
        const QStringList lines = help.split(u'\n');
        // A name too long for the column has its text on the lines below, as GNU's help has it.
        if (left.size() >= kHelpColumn)
            text += left + u'\n' + QString(kHelpColumn, u' ') + lines.first() + u'\n';
        else
            text += left.leftJustified(kHelpColumn) + lines.first() + u'\n';
        for (const QString& more : lines.mid(1)) text += QString(kHelpColumn, u' ') + more + u'\n';
    }
    return text;
}
