#include <QTest>

#include "format_kb.h"

class tst_FormatKB : public QObject {
    Q_OBJECT
private slots:
    void formatKB_data();
    void formatKB();
};

void tst_FormatKB::formatKB_data() {
    QTest::addColumn<int>("kb");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    QTest::newRow("1023") << 1023 << "."
                          << "0MB";
    QTest::newRow("240 frames of 226") << 240 * 226 << "."
                                       << "52MB";
    QTest::newRow("2^20") << 1048576 << "."
                          << "1024MB";
    QTest::newRow("2^20 + 1") << 1048577 << "."
                              << "1.000GB";
    QTest::newRow("3 * 2^19") << 3 * (1 << 19) << "."
                              << "1.5GB";
    QTest::newRow("2^21") << (1 << 21) << "."
                          << "2GB";
    QTest::newRow("2^30 - 1") << (1 << 30) - 1 << "."
                              << "1023.GB";
    QTest::newRow("largest run") << 23 * 3600 * 1201 << "."
                                 << "94.83GB";
    QTest::newRow("clamped free space") << 2147483647 << "."
                                        << "2047.GB";
    QTest::newRow("comma") << 3 * (1 << 19) << ","
                           << "1,5GB";
    QTest::newRow("no separator set") << 3 * (1 << 19) << ""
                                      << "1.5GB";
}

void tst_FormatKB::formatKB() {
    QFETCH(int, kb);
    QFETCH(QString, separator);
    QFETCH(QString, text);
    QCOMPARE(FormatKB(kb, separator), text);
}

QTEST_GUILESS_MAIN(tst_FormatKB)
#include "tst_format_kb.moc"
