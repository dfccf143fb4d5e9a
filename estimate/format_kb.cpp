#include "format_kb.h"

QString FormatKB(std::int64_t kb, const QString& decimalSeparator) {
    if (kb <= 1048576) return QString::number(kb / 1024) + QStringLiteral("MB");
    // Exact: the divisor is a power of two. QString::number always writes '.'.
    QString text = QString::number(static_cast<double>(kb) / 1048576.0, 'g', 15);
    text.replace(u'.', decimalSeparator.isEmpty() ? QStringLiteral(".") : decimalSeparator);
    return text.left(5) + QStringLiteral("GB");
}
