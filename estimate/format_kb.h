#pragma once

#include <QString>
#include <cstdint>

// A KiB count as the summary shows it: "<kb / 1024>MB" up to 1048576 KiB; above, kb / 1048576
// in general form (15 significant digits, no trailing zeros) cut to five characters, then "GB".
// The cut truncates: 1048577 -> "1.000GB", 2^30 - 1 -> "1023.GB". Totals of several days may
// pass 2^31 KiB; the window's never do.
QString FormatKB(std::int64_t kb, const QString& decimalSeparator = QStringLiteral("."));
