#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "failure.h"
#include "free_space.h"

class tst_FreeSpace : public QObject {
    Q_OBJECT
private slots:
    void kibRounding_data();
    void kibRounding();
    void driveText_data();
    void driveText();
    void queriesTheExecutablesFolder_data();
    void queriesTheExecutablesFolder();
    void followsTheDateFolderAcrossALink();
    void trimSystemText_data();
    void trimSystemText();
    void failedQueryRaisesTrimmedSystemText();
    void thisMachine();
};

void tst_FreeSpace::kibRounding_data() {
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<int>("kib");
    QTest::newRow("0") << quint64(0) << 0;
    QTest::newRow("10 KiB + 511") << quint64(10 * 1024 + 511) << 10;
    QTest::newRow("10 KiB + 512, to even 10") << quint64(10 * 1024 + 512) << 10;
    QTest::newRow("11 KiB + 512, to even 12") << quint64(11 * 1024 + 512) << 12;
    QTest::newRow("10 KiB + 513") << quint64(10 * 1024 + 513) << 11;
    QTest::newRow("2^31 - 2 KiB") << (quint64(2147483646) << 10) << 2147483646;
    QTest::newRow("2^31 - 1 KiB, clamped") << (quint64(2147483647) << 10) << 2147483647;
    QTest::newRow("2 TiB, clamped") << (quint64(1) << 41) << 2147483647;
    QTest::newRow("16 TiB, not wrapped to 0") << (quint64(1) << 44) << 2147483647;
}

void tst_FreeSpace::kibRounding() {
    QFETCH(quint64, bytes);
    QFETCH(int, kib);
    QCOMPARE(KiBFromBytes(bytes), kib);
}

void tst_FreeSpace::driveText_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("drive");
    QTest::newRow("drive letter") << R"(C:\Tools\dayframes.exe)"
                                  << "C:";
    QTest::newRow("UNC file") << R"(\\server\share\folder\file)"
                              << R"(\\server\share)";
    QTest::newRow("UNC share only") << R"(\\server\share)"
                                    << R"(\\server\share)";
    QTest::newRow("UNC server only") << R"(\\server)"
                                     << R"(\\server)";
    QTest::newRow("UNC server, trailing backslash") << R"(\\server\)"
                                                    << R"(\\server)";
    QTest::newRow("POSIX") << "/opt/dayframes/dayframes"
                           << "";
}

void tst_FreeSpace::driveText() {
    QFETCH(QString, path);
    QFETCH(QString, drive);
    QCOMPARE(DriveText(path), drive);
}

void tst_FreeSpace::queriesTheExecutablesFolder_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("dateFolder");  // the run's; "" when not told
    QTest::addColumn<bool>("dateFolderExists");
    QTest::addColumn<QString>("queried");
    QTest::newRow("POSIX") << "/opt/dayframes/dayframes"
                           << "" << false << "/opt/dayframes/";
    QTest::newRow("top of the tree") << "/dayframes"
                                     << "" << false << "/";
    QTest::newRow("drive letter") << R"(C:\Tools\dayframes.exe)"
                                  << "" << false << "C:";
    QTest::newRow("a folder named like a drive is no drive") << "/:tools/dayframes"
                                                             << "" << false << "/:tools/";
    QTest::newRow("a path from // is no share") << "//server/share/dayframes"
                                                << "" << false << "//server/share/";
    QTest::newRow("date folder not made yet: beside the program")
        << "/opt/dayframes/dayframes"
        << "/opt/dayframes/240315" << false << "/opt/dayframes/";
    QTest::newRow("date folder there: where it leads")
        << "/opt/dayframes/dayframes"
        << "/opt/dayframes/240315" << true << "/opt/dayframes/240315";
}

void tst_FreeSpace::queriesTheExecutablesFolder() {
    QFETCH(QString, executable);
    QFETCH(QString, dateFolder);
    QFETCH(bool, dateFolderExists);
    QFETCH(QString, queried);
    QString asked;
    const FreeSpaceSource source{[&] { return executable.toStdString(); },
                                 [&](const std::string& folder) {
                                     asked = QString::fromStdString(folder);
                                     return std::uint64_t(5 * 1024 + 600);
                                 },
                                 [&](const std::string& path) {
                                     return dateFolderExists &&
                                            QString::fromStdString(path) == dateFolder;
                                 }};
    QCOMPARE(FreeSpaceKB(source, dateFolder.toStdString()), 6);
    QCOMPARE(asked, queried);
}

// The date folder is a link to a smaller disk: the figure is that disk's, as the frames go there.
void tst_FreeSpace::followsTheDateFolderAcrossALink() {
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    QVERIFY(program.isValid() && elsewhere.isValid());
    const QString dateFolder = program.filePath("240315");
    QVERIFY(QFile::link(elsewhere.path(), dateFolder));
    QString asked;
    FreeSpaceSource source = SystemFreeSpaceSource();
    source.executablePath = [&] { return program.filePath("dayframes").toStdString(); };
    source.freeBytes = [&](const std::string& folder) {
        asked = QString::fromStdString(folder);
        return std::uint64_t(0);
    };
    FreeSpaceKB(source, dateFolder.toStdString());
    QCOMPARE(asked, dateFolder);
    QVERIFY(QFile::remove(dateFolder));
    FreeSpaceKB(source, dateFolder.toStdString());
    QCOMPARE(asked, program.path() + '/');
}

void tst_FreeSpace::trimSystemText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("plain") << "No such file or directory"
                           << "No such file or directory";
    QTest::newRow("full stops, spaces, CR LF") << "Access is denied. .\r\n"
                                               << "Access is denied";
    QTest::newRow("only the tail") << ". a.b ."
                                   << ". a.b";
    QTest::newRow("Japanese") << "アクセスが拒否されました。 "
                              << "アクセスが拒否されました。";
}

void tst_FreeSpace::trimSystemText() {
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimSystemText(text), trimmed);
}

void tst_FreeSpace::failedQueryRaisesTrimmedSystemText() {
    try {
        SystemFreeBytes("/nonexistent/dayframes");
        QFAIL("no failure");
    } catch (const Failure& f) {
        QCOMPARE(f.Text(), TrimSystemText(SystemErrorText(ENOENT)));
    }
}

// The real query answers for the folder this test runs from. No figure is assumed, and other
// tests may be writing meanwhile, so the two readings need only be close.
void tst_FreeSpace::thisMachine() {
    const std::int64_t kib = FreeSpaceKB();
    const std::int64_t direct =
        KiBFromBytes(SystemFreeBytes(QCoreApplication::applicationDirPath().toStdString()));
    QVERIFY(kib >= 0);
    QVERIFY2(std::abs(kib - direct) < (std::int64_t(2) << 20),
             qPrintable(QString::number(kib - direct)));
}

QTEST_GUILESS_MAIN(tst_FreeSpace)
#include "tst_free_space.moc"
