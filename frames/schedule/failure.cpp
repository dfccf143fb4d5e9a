/*
 * Turns system errors, paths and messages into text for the user. The error locale is one global,
 * read at each SystemErrorText call.
 */
#include "failure.h"

#include <cstring>

namespace {

locale_t g_errorLocale = nullptr;

}  // namespace

void SetSystemErrorLocale(locale_t locale) { g_errorLocale = locale; }

QString SystemErrorText(int error) {
    if (g_errorLocale) return QString::fromUtf8(strerror_l(error, g_errorLocale));
    // strerror_r in its GNU form may return a static text instead of filling the buffer.
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

QString TrimSystemText(QString text) {
    while (!text.isEmpty()) {
        const QChar last = text.back();
        // Trims in any mix and order: "Disk full. \n" becomes "Disk full".
        if (last != u' ' && last != u'.' && last.category() != QChar::Other_Control) break;
        text.chop(1);
    }
    return text;
}

QString PathText(const std::string& path) { return QString::fromLocal8Bit(path); }

QString FailureReportText(const QString& message) {
    // Compares character codes: "failed" gains a full stop, while "failed!" and "(failed)" stay,
    // as "!" and ")" sort before ".".
    return !message.isEmpty() && message.back() > u'.' ? message + u'.' : message;
}
