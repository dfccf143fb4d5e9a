/*
 * Checks how a count of KB becomes size text, with FormatKB for the window's style and FormatSize
 * for a style that may be the terminal's. The rows sit on the edges where the unit changes or the
 * digits are cut. Both tests are table driven, with the expected text in the last column.
 */
#include <QTest>

#include "format_kb.h"

class tst_FormatKB : public QObject {
    Q_OBJECT
private slots:
    void formatKB_data();
    void formatKB();
    void formatSize_data();
    void formatSize();
};

void tst_FormatKB::formatKB_data() {
    QTest::addColumn<int>("kb");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("text");
    // MB are whole and cut down, so anything under 1024 KB shows as 0.
    QTest::newRow("1023") << 1023 << "."
                          << "0MB";
    QTest::newRow("240 frames of 226") << 240 * 226 << "."
                                       << "52MB";
    // Exactly 2^20 KB still counts as MB; GB begin one KB later.
    QTest::newRow("2^20") << 1048576 << "."
                          << "1024MB";
    // 1.00000095 is cut to five characters, which keeps the zeros.
    QTest::newRow("2^20 + 1") << 1048577 << "."
                              << "1.000GB";
    // An exact fraction is not padded to five characters.
    QTest::newRow("3 * 2^19") << 3 * (1 << 19) << "."
                              << "1.5GB";
    QTest::newRow("2^21") << (1 << 21) << "."
                          << "2GB";
    // 1023.999 cut to five characters keeps the separator with no digit after it.
    QTest::newRow("2^30 - 1") << (1 << 30) - 1 << "."
                              << "1023.GB";
    // 99442800 KB, which still fits in an int.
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

void tst_FormatKB::formatSize_data() {
    QTest::addColumn<int>("kb");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("text");  // untranslated: the window's units, unspaced
    // The same 720 KB is given to both styles, so only the flag explains the different text.
    QTest::newRow("the window's 720 KB") << 720 << false << "0MB";
    QTest::newRow("the terminal's 720 KB") << 720 << true << "720KB";
    QTest::newRow("the terminal's 1023 KB") << 1023 << true << "1023KB";
    QTest::newRow("the terminal's 1 MB") << 1024 << true << "1MB";
    QTest::newRow("the terminal's 1.5 GB") << 3 * (1 << 19) << true << "1,5GB";
}

// The command line's sizes: below 1 MB in KB, never 0 for a run that writes something.
void tst_FormatKB::formatSize() {
    QFETCH(int, kb);
    QFETCH(bool, terminal);
    QFETCH(QString, text);
    QCOMPARE(FormatSize(kb, SizeStyle(",", terminal)), text);
}

QTEST_GUILESS_MAIN(tst_FormatKB)
#include "tst_format_kb.moc"
