#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "executable.h"
#include "failure.h"

class tst_Executable : public QObject {
    Q_OBJECT
private slots:
    void fromTheLink();
    void withoutProcFallsBackToTheStartupPath_data();
    void withoutProcFallsBackToTheStartupPath();
    void neitherKnownNamesWhatCouldNotBeRead();
};

void tst_Executable::fromTheLink() {
    RememberStartupPath(nullptr);
    QCOMPARE(QString::fromStdString(ExecutablePath()), QCoreApplication::applicationFilePath());
    QCOMPARE(QString::fromStdString(ExecutableFolder()),
             QCoreApplication::applicationDirPath() + u'/');
}

void tst_Executable::withoutProcFallsBackToTheStartupPath_data() {
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("pathVariable");  // PATH while the start is remembered
    const QFileInfo self(QCoreApplication::applicationFilePath());
    QTest::newRow("absolute") << self.absoluteFilePath() << "";
    QString relative = QDir::current().relativeFilePath(self.absoluteFilePath());
    if (!relative.contains(u'/')) relative.prepend(QStringLiteral("./"));
    QTest::newRow("relative to the start folder") << relative << "";
    QTest::newRow("bare name, found on PATH") << self.fileName() << "/nowhere:" + self.path();
}

// No /proc: the path comes from how the program was started, made absolute then.
void tst_Executable::withoutProcFallsBackToTheStartupPath() {
    QFETCH(QString, argv0);
    QFETCH(QString, pathVariable);
    const QByteArray savedPath = qgetenv("PATH");
    if (!pathVariable.isEmpty()) qputenv("PATH", pathVariable.toLocal8Bit());
    RememberStartupPath(argv0.toLocal8Bit().constData());
    qputenv("PATH", savedPath);

    QCOMPARE(QString::fromStdString(ExecutablePath("/nonexistent/self/exe")),
             QCoreApplication::applicationFilePath());
}

void tst_Executable::neitherKnownNamesWhatCouldNotBeRead() {
    RememberStartupPath("no-such-program-anywhere");
    try {
        ExecutablePath("/nonexistent/self/exe");
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.Text(), "\"/nonexistent/self/exe\" (" + SystemErrorText(ENOENT) + ")");
    }
}

QTEST_GUILESS_MAIN(tst_Executable)
#include "tst_executable.moc"
