#include "time_text.h"

namespace {

struct TimeShape {
    bool leadingZero = false;
    bool twelveHour = false;
    bool designatorFirst = false;
    QString separator = QStringLiteral(":");
};

bool IsQuoted(const QString& format, qsizetype at) {
    bool quoted = false;
    for (qsizetype i = 0; i < at; ++i) {
        if (format[i] == u'\'') quoted = !quoted;
    }
    return quoted;
}

// Qt's own long formats add a time zone and, for some locales, words; the shape is read from
// the short format instead, which holds just the hour, the separator and the designator.
TimeShape ReadShape(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    TimeShape shape;
    qsizetype hourAt = -1;
    qsizetype designatorAt = -1;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (IsQuoted(format, i)) continue;
        const QChar c = format[i];
        if ((c == u'h' || c == u'H') && hourAt < 0) {
            hourAt = i;
            qsizetype end = i;
            while (end < format.size() && format[end] == c) ++end;
            shape.leadingZero = end - i >= 2;
            shape.twelveHour = c == u'h';
            qsizetype sepEnd = end;
            while (sepEnd < format.size() && format[sepEnd] != u'm' && format[sepEnd] != u'M')
                ++sepEnd;
            if (sepEnd > end && sepEnd < format.size())
                shape.separator = format.mid(end, sepEnd - end);
            i = end - 1;
        } else if ((c == u'a' || c == u'A') && designatorAt < 0) {
            designatorAt = i;
        }
    }
    // A locale that shows "h" without a designator still means a 12-hour clock with one.
    shape.twelveHour = shape.twelveHour || designatorAt >= 0;
    shape.designatorFirst = designatorAt >= 0 && hourAt >= 0 && designatorAt < hourAt;
    return shape;
}

}  // namespace

QString LongTimeText(const QTime& time, const QLocale& locale) {
    const TimeShape shape = ReadShape(locale);
    int hour = time.hour();
    if (shape.twelveHour) {
        hour %= 12;
        if (hour == 0) hour = 12;
    }
    QString text = shape.leadingZero ? QStringLiteral("%1").arg(hour, 2, 10, QChar(u'0'))
                                     : QString::number(hour);
    text += shape.separator + QStringLiteral("%1").arg(time.minute(), 2, 10, QChar(u'0')) +
            shape.separator + QStringLiteral("%1").arg(time.second(), 2, 10, QChar(u'0'));
    if (shape.twelveHour) {
        const QString designator = time.hour() < 12 ? locale.amText() : locale.pmText();
        if (!designator.isEmpty())
            text = shape.designatorFirst ? designator + u' ' + text : text + u' ' + designator;
    }
    return text;
}
