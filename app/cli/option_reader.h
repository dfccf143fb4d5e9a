#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Options read as GNU's getopt_long reads them, from a table of rows; --help's lines from the
// same rows. Knows nothing of what the options mean.

// A mistake in the options, GNU style: the message; the caller adds where to read more.
struct UsageError {
    QString text;
};

// One option: its names, its argument, its --help text, and what its value does to `Target`.
template <typename Target>
struct OptionRow {
    const char* name;
    char shortName;                                                       // 0: none
    const char* argName;                                                  // nullptr: a flag
    QString help;                                                         // lines joined by '\n'
    std::function<void(Target& target, const std::string& value)> apply;  // throws UsageError
    bool repeats = false;  // each value given applied, in order; else only the last
    char oldShortName = 0;  // kept for a release; the flag's value is then "-<it>"
};

// The options given in `arguments` (argv, the program's name first), as GNU's getopt_long reads
// them: --name VALUE, --name=VALUE, an unambiguous prefix of a name, bundled short flags, and
// "--" before operands (of which there are none). Each row given, by its index, with its value
// ("" for a flag; the last one given counts, or for a row that repeats, each in order). Throws
// UsageError.
struct OptionName {
    const char* name;
    char shortName;
    bool takesValue;
    bool repeats = false;
    char oldShortName = 0;
};
std::multimap<std::size_t, std::string> ReadOptions(const std::vector<OptionName>& names,
                                                    const std::vector<std::string>& arguments);

// The --help lines of the options: "  -y, --yes   text", the texts in one column.
QString OptionLines(const std::vector<std::pair<QString, QString>>& namesAndHelp);

// The names of `rows`, for ReadOptions.
template <typename Target>
std::vector<OptionName> NamesOf(const std::vector<OptionRow<Target>>& rows) {
    std::vector<OptionName> names;
    for (const OptionRow<Target>& row : rows)
        names.push_back(
            {row.name, row.shortName, row.argName != nullptr, row.repeats, row.oldShortName});
    return names;
}

// Reads `arguments` against `rows` and applies each value given, in the rows' order.
template <typename Target>
void ApplyOptions(const std::vector<OptionRow<Target>>& rows,
                  const std::vector<std::string>& arguments, Target& target) {
    for (const auto& [index, value] : ReadOptions(NamesOf(rows), arguments))
        rows[index].apply(target, value);
}

template <typename Target>
QString OptionsHelp(const std::vector<OptionRow<Target>>& rows) {
    std::vector<std::pair<QString, QString>> lines;
    for (const OptionRow<Target>& row : rows) {
        QString left = row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1Char(row.shortName))
                                     : QStringLiteral("      ");
        left += QStringLiteral("--") + QLatin1String(row.name);
        if (row.argName) left += u'=' + QLatin1String(row.argName);
        lines.emplace_back(left, row.help);
    }
    return OptionLines(lines);
}

// A number of 1 to 3 digits within [low, high], else UsageError
// "invalid <what> '<value>' for '--<option>' (<low> to <high>)".
int NumberOption(const std::string& value, const char* option, int low, int high, const char* what);
