/*
 * Turns KiB counts into the summary's size texts, FormatSize building on FormatKB and changing
 * only small sizes and the unit.
 */
#include "format_kb.h"

#include <QCoreApplication>

QString FormatKB(std::int64_t kb, const QString& decimalSeparator) {
    if (kb <= 1048576) return QString::number(kb / 1024) + QStringLiteral("MB");
    // Exact: the divisor is a power of two. QString::number always writes '.'.
    QString text = QString::number(static_cast<double>(kb) / 1048576.0, 'g', 15);
    // Replaced before the cut, so the separator counts among the five characters.
    text.replace(u'.', decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator);
    return text.left(5) + QStringLiteral("GB");
}

QString FormatSize(std::int64_t kb, const SizeStyle& style) {
    if (!style.terminal) return FormatKB(kb, style.decimalSeparator);
    if (kb < 1024) return QCoreApplication::translate("dayframes", "%1KB").arg(kb);
    QString text = FormatKB(kb, style.decimalSeparator);
    const bool giga = text.endsWith(QLatin1String("GB"));
    // Drops FormatKB's two-letter unit so that the translated pattern can supply its own.
    text.chop(2);
    return giga ? QCoreApplication::translate("dayframes", "%1GB").arg(text)
                : QCoreApplication::translate("dayframes", "%1MB").arg(text);
}
