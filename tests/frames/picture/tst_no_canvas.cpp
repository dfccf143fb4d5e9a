#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "failure.h"
#include "font_faces.h"
#include "painting.h"
#include "recording_view.h"
#include "run.h"

// Without a Qt GUI application there is nothing to render text with: the run fails with the
// canvas error, the screen is put back, and nothing is made on disk.
class tst_NoCanvas : public QObject {
    Q_OBJECT
private slots:
    void failsBeforeMakingAnything();
};

void tst_NoCanvas::failsBeforeMakingAnything() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    RecordingView view;
    try {
        RunFrames(s, view,
                  {[&] { return dir.path().toStdString() + '/'; }, QLocale::c(),
                   CaptionFont(96, kWesternFace)});
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.Text(), QStringLiteral("Canvas に対する描画ができません"));
    }
    QVERIFY(!view.busy);
    QVERIFY(!view.progressVisible);
    QCOMPARE(view.steps, 0);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(tst_NoCanvas)
#include "tst_no_canvas.moc"
