/*
 * Checks the strings made for one dated output: the two-digit date code, the folder and file names
 * for a date and time, and the caption. Each row gives one whole frame path, and the test cuts the
 * expected folders and file name out of it, so the parts are held to the same text as the whole.
 */
#include <QTest>

#include "output_names.h"

class tst_OutputNames : public QObject {
    Q_OBJECT
private slots:
    void twoDigitText_data();
    void twoDigitText();
    void names_data();
    void names();
    void centuryApartShareNames();
};

// Only the last two digits count: 2024 gives 24, and 2100 gives 00, the same text as 0.
void tst_OutputNames::twoDigitText_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("5") << 5 << "05";
    QTest::newRow("12") << 12 << "12";
    QTest::newRow("2024") << 2024 << "24";
    QTest::newRow("2100") << 2100 << "00";
}

void tst_OutputNames::twoDigitText() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(TwoDigitText(number), text);
}

void tst_OutputNames::names_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::newRow("2024-03-15 09:30:15")
        << QDate(2024, 3, 15) << 9 << 30 << 15 << "/r/240315/24031509/240315093015.bmp"
        << "24/03/15 09:30:15";
    QTest::newRow("2000-01-01 00:00:00")
        << QDate(2000, 1, 1) << 0 << 0 << 0 << "/r/000101/00010100/000101000000.bmp"
        << "00/01/01 00:00:00";
    QTest::newRow("1999-12-31 22:59:59")
        << QDate(1999, 12, 31) << 22 << 59 << 59 << "/r/991231/99123122/991231225959.bmp"
        << "99/12/31 22:59:59";
}

void tst_OutputNames::names() {
    QFETCH(QDate, date);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QString, path);
    QFETCH(QString, caption);
    OutputNames names("/r/", date);
    // An earlier stamp first: only the digits may change between frames.
    names.SetStamp({23, 1, 2});
    names.SetStamp({std::uint8_t(hour), std::uint8_t(minute), std::uint8_t(second)});
    QCOMPARE(QString::fromStdString(names.FramePath()), path);
    // These positions hold for the root "/r/" alone: 3 characters and 6 date digits make 9, a
    // slash and 8 digits more make 18, and the 12 digits of the file name start at 19. Another
    // root needs other numbers.
    QCOMPARE(QString::fromStdString(names.DateFolder()), path.left(9));
    QCOMPARE(QString::fromStdString(names.HourFolder()), path.left(18));
    QCOMPARE(QString::fromStdString(std::string(names.FrameName())), path.mid(19, 12));
    QCOMPARE(names.HourFolderName(), names.FrameName().substr(0, 8));
    QCOMPARE(QString::fromStdString(std::string(names.Caption())), caption);
}

void tst_OutputNames::centuryApartShareNames() {
    QCOMPARE(DateCode(QDate(2000, 3, 15)), QStringLiteral("000315"));
    QCOMPARE(DateCode(QDate(2100, 3, 15)), QStringLiteral("000315"));
}

QTEST_GUILESS_MAIN(tst_OutputNames)
#include "tst_output_names.moc"
