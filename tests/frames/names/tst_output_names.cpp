/*
 * Checks the paths, folders and captions of frames, first with the default names and then with a
 * pattern in their place. The object under test takes a different stamp before the one that is
 * compared, so anything left over from the first would show. In the default case the expected
 * folders are cut from the row's path; for a pattern the row lists its levels, and the test joins
 * them up from the root again.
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
    void levelsOfAPattern_data();
    void levelsOfAPattern();
};

// One rule serves years and small numbers: the last two digits, with a leading zero where needed,
// so 5 gives 05 and 2100 gives 00.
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
    // Cut from the row's path by position, for the root "/r/" alone: root and date take 9
    // characters, the hour folder ends at 18, and the 12 digits of the file name follow the slash
    // there.
    QCOMPARE(QString::fromStdString(names.DateFolder()), path.left(9));
    QCOMPARE(QString::fromStdString(names.HourFolder()), path.left(18));
    QCOMPARE(QString::fromStdString(std::string(names.FrameName())), path.mid(19, 12));
    QCOMPARE(names.HourFolderName(), names.FrameName().substr(0, 8));
    QCOMPARE(QString::fromStdString(std::string(names.Caption())), caption);
}

// The code has two digits for the year, so dates a hundred years apart get the same one.
void tst_OutputNames::centuryApartShareNames() {
    QCOMPARE(DateCode(QDate(2000, 3, 15)), QStringLiteral("000315"));
    QCOMPARE(DateCode(QDate(2100, 3, 15)), QStringLiteral("000315"));
}

void tst_OutputNames::levelsOfAPattern_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("levels");
    // The empty pattern stands for the default names. The test then passes a null pointer, not an
    // empty NamePattern.
    QTest::newRow("default") << "" << "/r/240315/24031509/240315093015.bmp"
                             << QStringList{"240315", "24031509"};
    QTest::newRow("flat") << "%Y%m%d-%H%M%S" << "/r/20240315-093015.bmp" << QStringList{};
    QTest::newRow("three levels, a counter")
        << "%Y/%m%d/%H/%M%S-%3N" << "/r/2024/0315/09/3015-007.bmp"
        << QStringList{"2024", "0315", "09"};
}

// The levels' paths and names, the frame's folder and entry, after a longer path before.
void tst_OutputNames::levelsOfAPattern() {
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    QFETCH(QStringList, levels);
    QString problem;
    const NamePattern parsed = pattern.isEmpty()
                                   ? NamePattern()
                                   : NamePattern::Parse(pattern.toStdString(), ".bmp",
                                                        NameCharset::Portable, problem);
    OutputNames names("/r/", QDate(2024, 3, 15), ".bmp", pattern.isEmpty() ? nullptr : &parsed);
    // The counter 1234 is wider than the three digits of %3N, so it makes the longer path. The 7
    // after it has to come out as 007 with no digit of the old one behind it.
    names.SetStamp({23, 59, 59}, 0, 1234);
    names.SetStamp({9, 30, 15}, 0, 7);
    QCOMPARE(QString::fromStdString(names.FramePath()), path);
    QCOMPARE(int(names.Levels()), levels.size());
    // Level paths have no slash at their end, so the expected folder starts from the root without
    // its own.
    QString folder = "/r";
    for (int i = 0; i < levels.size(); ++i) {
        folder += '/' + levels[i];
        QCOMPARE(QString::fromStdString(std::string(names.LevelName(std::size_t(i)))), levels[i]);
        QCOMPARE(QString::fromStdString(std::string(names.LevelPath(std::size_t(i)))), folder);
    }
    // With no levels the frame lies in the root itself, and its folder is then the root as it was
    // given, slash included.
    QCOMPARE(QString::fromStdString(std::string(names.FrameFolder())),
             levels.isEmpty() ? QString("/r/") : folder);
    QCOMPARE(QString(names.FrameEntry()), path.mid(path.lastIndexOf('/') + 1));
    // Relative() is the path without the three characters of the root.
    QCOMPARE(QString::fromStdString(std::string(names.Relative())), path.mid(3));
    QCOMPARE(QString::fromStdString(std::string(names.Caption())), "24/03/15 09:30:15");
}

QTEST_GUILESS_MAIN(tst_OutputNames)
#include "tst_output_names.moc"
