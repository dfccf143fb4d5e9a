/*
 * Checks LongTimeText against the exact text expected for a time in several locales. Each locale
 * is built from its name in the row, so the system's own locale does not affect the result.
 */
#include <QTest>

#include "time_text.h"

class tst_TimeText : public QObject {
    Q_OBJECT
private slots:
    void longTime_data();
    void longTime();
};

void tst_TimeText::longTime_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // The 450 milliseconds must not show in the text.
    QTest::newRow("ja_JP morning") << "ja_JP" << QTime(9, 5, 7, 450) << "9:05:07";
    QTest::newRow("ja_JP evening") << "ja_JP" << QTime(21, 7, 41) << "21:07:41";
    QTest::newRow("en_US morning") << "en_US" << QTime(9, 5, 7) << "9:05:07 AM";
    QTest::newRow("en_US noon") << "en_US" << QTime(12, 0, 0) << "12:00:00 PM";
    // On the 12-hour clock hour 0 is written as 12 with AM, while noon above keeps its 12 with PM.
    QTest::newRow("en_US midnight") << "en_US" << QTime(0, 30, 0) << "12:30:00 AM";
    QTest::newRow("de_DE leading zero") << "de_DE" << QTime(9, 5, 7) << "09:05:07";
    QTest::newRow("fi_FI dot separator") << "fi_FI" << QTime(9, 5, 7) << "9.05.07";
    // Hour 21 becomes 9, with the designator before the time.
    QTest::newRow("ko_KR designator first") << "ko_KR" << QTime(21, 5, 7) << "오후 9:05:07";
}

void tst_TimeText::longTime() {
    QFETCH(QString, locale);
    QFETCH(QTime, time);
    QFETCH(QString, text);
    QCOMPARE(LongTimeText(time, QLocale(locale)), text);
}

QTEST_GUILESS_MAIN(tst_TimeText)
#include "tst_time_text.moc"
