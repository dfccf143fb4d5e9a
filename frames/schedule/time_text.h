#pragma once

#include <QLocale>
#include <QString>
#include <QTime>

// A time of day to the second in the locale's long time shape: hour (leading zero and 12-hour
// clock as the locale has them), the locale's separator, mm, separator, ss, and on a 12-hour
// clock the AM/PM text before or after as the locale places it. No fractions, no time zone.
// ja_JP: "9:05:07", en_US: "9:05:07 AM", de_DE: "09:05:07".
QString LongTimeText(const QTime& time, const QLocale& locale);
