/*
 * Checks the title shown for the program, with and without a known full path, and the final
 * punctuation of failure reports. StartupTitle receives the path lookup as a function, so a test
 * can make it throw and see the title come from argv[0] instead. Each slot runs once per row of
 * its _data function.
 */
#include <QTest>

#include "application.h"
#include "failure.h"

class tst_Application : public QObject {
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void titleWithoutTheFullPath_data();
    void titleWithoutTheFullPath();
    void reportText_data();
    void reportText();
};

void tst_Application::title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/opt/dayframes/dayframes"
                           << "dayframes";
    QTest::newRow("first kept, rest lowered") << "/usr/bin/DayFrames"
                                              << "Dayframes";
    // The first dot counts, not the last: "Day.Frames.exe" gives "Day", not "Day.frames".
    QTest::newRow("cut at the first dot") << "/tmp/Day.Frames.exe"
                                          << "Day";
    // The dot in "v1.2" must not cut anything, so the folder is dropped first; "TOOL" then becomes
    // "Tool".
    QTest::newRow("dot in the folder only") << "/opt/v1.2/TOOL"
                                            << "Tool";
}

void tst_Application::title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
}

void tst_Application::titleWithoutTheFullPath_data() {
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("title");
    // The fallback follows the same rules as a full path: folder dropped, cut at the dot, later
    // letters lowered.
    QTest::newRow("started by path") << "./build/DayFrames.bin"
                                     << "Dayframes";
    QTest::newRow("started from PATH") << "dayframes"
                                       << "dayframes";
    // An empty string in this column stands for a null argv[0]; the title is then empty and
    // start-up does not fail.
    QTest::newRow("no argv[0]") << ""
                                << "";
}

// No /proc, or a path past PATH_MAX: start-up still gets a title, from the name it was started by.
void tst_Application::titleWithoutTheFullPath() {
    QFETCH(QString, argv0);
    QFETCH(QString, title);
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which cannot serve as a function giving a path.
    const auto noPath = []() -> std::string { throw Failure(SystemErrorText(ENAMETOOLONG)); };
    const QByteArray name = argv0.toLocal8Bit();
    QCOMPARE(StartupTitle(noPath, argv0.isEmpty() ? nullptr : name.constData()), title);
    // When the lookup succeeds its path wins, whatever argv[0] says. In the last row the name
    // passed here is an empty string, not null.
    QCOMPARE(StartupTitle([] { return std::string("/opt/x/Tool.exe"); }, name.constData()),
             QStringLiteral("Tool"));
}

void tst_Application::reportText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("Japanese gets a dot") << "を作成できません"
                                         << "を作成できません.";
    QTest::newRow("letter gets a dot") << "Permission denied"
                                       << "Permission denied.";
    QTest::newRow("dot stays single") << "done."
                                      << "done.";
    // '!' is 0x21 and '.' is 0x2E; a message ending in '!' is left alone, while letters and
    // Japanese characters, which lie above the dot, get one added.
    QTest::newRow("'!' sorts before '.'") << "stop!"
                                          << "stop!";
    // An empty message has no last character to compare and must not turn into a single dot.
    QTest::newRow("empty") << ""
                           << "";
}

void tst_Application::reportText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(FailureReportText(message), text);
}

QTEST_GUILESS_MAIN(tst_Application)
#include "tst_application.moc"
