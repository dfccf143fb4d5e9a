/*
 * Checks how a program path becomes a title and how a failure message becomes report text. Qt Test
 * runs each slot once per row of the _data function that shares its name, and the slot compares
 * one input with one exact result.
 */
#include <QTest>

#include "application.h"

class tst_Application : public QObject {
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void reportText_data();
    void reportText();
};

void tst_Application::title_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/opt/dayframes/dayframes"
                           << "dayframes";
    // Only the first letter keeps its case: "DayFrames" gives "Dayframes".
    QTest::newRow("first kept, rest lowered") << "/usr/bin/DayFrames"
                                              << "Dayframes";
    QTest::newRow("cut at the first dot") << "/tmp/Day.Frames.exe"
                                          << "Day";
    // The folder has to go before the dot is looked for; cutting the whole path at its first dot
    // would leave "/opt/v1".
    QTest::newRow("dot in the folder only") << "/opt/v1.2/TOOL"
                                            << "Tool";
}

void tst_Application::title() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitle(path), title);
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
    QTest::newRow("'!' sorts before '.'") << "stop!"
                                          << "stop!";
    // With no last character to look at, the text stays empty instead of becoming a lone dot.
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
