/*
 * Checks how the program finds its own file and which folders follow from that place. The path is
 * read from a link that a test can replace with a missing one; RememberStartupPath must then have
 * been called first, as it supplies the fallback. LayoutOf is tested on plain strings, so its
 * folders need not exist.
 */
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "executable.h"
#include "failure.h"
#include "install_layout.h"

class tst_Executable : public QObject {
    Q_OBJECT
private slots:
    void fromTheLink();
    void withoutProcFallsBackToTheStartupPath_data();
    void withoutProcFallsBackToTheStartupPath();
    void neitherKnownNamesWhatCouldNotBeRead();
    void theLayoutFollowsWhereTheProgramLies_data();
    void theLayoutFollowsWhereTheProgramLies();
};

void tst_Executable::fromTheLink() {
    // With no startup path to fall back on, the answer has to come from the link.
    RememberStartupPath(nullptr);
    QCOMPARE(QString::fromStdString(ExecutablePath()), QCoreApplication::applicationFilePath());
    // Qt's folder has no trailing slash, while ExecutableFolder() ends with one.
    QCOMPARE(QString::fromStdString(ExecutableFolder()),
             QCoreApplication::applicationDirPath() + u'/');
}

void tst_Executable::withoutProcFallsBackToTheStartupPath_data() {
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("pathVariable");  // PATH while the start is remembered
    const QFileInfo self(QCoreApplication::applicationFilePath());
    QTest::newRow("absolute") << self.absoluteFilePath() << "";
    QString relative = QDir::current().relativeFilePath(self.absoluteFilePath());
    // A name without a slash would be searched for on PATH, so "./" keeps this row a relative
    // path.
    if (!relative.contains(u'/')) relative.prepend(QStringLiteral("./"));
    QTest::newRow("relative to the start folder") << relative << "";
    // The search has to pass over /nowhere and go on to the second folder.
    QTest::newRow("bare name, found on PATH") << self.fileName() << "/nowhere:" + self.path();
}

// No /proc: the path comes from how the program was started, made absolute then.
void tst_Executable::withoutProcFallsBackToTheStartupPath() {
    QFETCH(QString, argv0);
    QFETCH(QString, pathVariable);
    const QByteArray savedPath = qgetenv("PATH");
    // PATH is changed only while the start is remembered and restored before the path is asked
    // for, so a lookup put off until then would fail the bare name row.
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
        // QFAIL returns from the test instead of throwing, so the handler below does not catch it.
        QFAIL("no failure");
    } catch (const Failure& f) {
        // The failure names the link and its ENOENT, not the program name that could not be found
        // either.
        QCOMPARE(f.Text(), "\"/nonexistent/self/exe\" (" + SystemErrorText(ENOENT) + ")");
    }
}

void tst_Executable::theLayoutFollowsWhereTheProgramLies_data() {
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("outputRoot");
    QTest::addColumn<bool>("systemWide");
    // A program in a system bin/ takes its data from the share/ beside that bin/ and writes below
    // the home folder.
    QTest::newRow("the package") << "/usr/bin/" << "/root" << "/usr/share/dayframes/"
                                 << "/root/dayframes/" << true;
    // This home already ends in a slash, which must not be doubled; its space must survive too.
    QTest::newRow("/usr/local") << "/usr/local/bin/" << "/home/a b/" << "/usr/local/share/dayframes/"
                                << "/home/a b/dayframes/" << true;
    QTest::newRow("/bin, home /") << "/bin/" << "/" << "/share/dayframes/" << "/dayframes/" << true;
    // A folder of its own, wherever it is, writable or not.
    QTest::newRow("portable") << "/home/a/dayframes/" << "/home/a" << "/home/a/dayframes/"
                              << "/home/a/dayframes/" << false;
    // The name bin alone is not enough: under a home folder, data and output stay beside the
    // program.
    QTest::newRow("a bin/ of the user's") << "/home/a/bin/" << "/home/a" << "/home/a/bin/"
                                          << "/home/a/bin/" << false;
    // Only the bin folder itself counts as system-wide, not a folder inside it.
    QTest::newRow("below /usr/bin") << "/usr/bin/x/" << "/root" << "/usr/bin/x/" << "/usr/bin/x/"
                                    << false;
}

void tst_Executable::theLayoutFollowsWhereTheProgramLies() {
    QFETCH(QString, programFolder);
    QFETCH(QString, home);
    const InstallLayout layout = LayoutOf(programFolder.toStdString(), home.toStdString());
    QFETCH(QString, dataFolder);
    QFETCH(QString, outputRoot);
    QFETCH(bool, systemWide);
    QCOMPARE(QString::fromStdString(layout.dataFolder), dataFolder);
    QCOMPARE(QString::fromStdString(layout.outputRoot), outputRoot);
    QCOMPARE(layout.systemWide, systemWide);
}

QTEST_GUILESS_MAIN(tst_Executable)
#include "tst_executable.moc"
