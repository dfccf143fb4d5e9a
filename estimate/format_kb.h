#pragma once

#include <QString>
#include <cstdint>
#include <utility>

// A KiB count as the summary shows it: "<kb / 1024>MB" up to 1048576 KiB; above, kb / 1048576
// in general form (15 significant digits, no trailing zeros) cut to five characters, then "GB".
// The cut truncates: 1048577 -> "1.000GB", 2^30 - 1 -> "1023.GB". Totals of several days may
// pass 2^31 KiB; the window's never do.
QString FormatKB(std::int64_t kb, const QString& decimalSeparator = QStringLiteral("."));

// How a summary writes its sizes: as the window does (FormatKB), or as the command line does,
// where a size below 1 MB is in KB, so a small run's is never 0, and the unit spaced as the
// language spaces it ("720KB", "720 KB").
struct SizeStyle {
    SizeStyle(QString separator = QStringLiteral("."), bool kbBelowAMegabyte = false)
        : decimalSeparator(std::move(separator)), terminal(kbBelowAMegabyte) {}
    SizeStyle(const char* separator) : SizeStyle(QString::fromLatin1(separator)) {}
    QString decimalSeparator;
    bool terminal;
};
QString FormatSize(std::int64_t kb, const SizeStyle& style);
