#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>

#include "failure.h"
#include "free_space.h"

class tst_FreeSpace : public QObject {
    Q_OBJECT
private slots:
    void kibRounding_data();
    void kibRounding();
    void measuresWhereTheFramesGo_data();
    void measuresWhereTheFramesGo();
    void followsTheDateFolderAcrossALink();
    void severalDatesOnSeveralDisks_data();
    void severalDatesOnSeveralDisks();
    void framesTakeWholeBlocks_data();
    void framesTakeWholeBlocks();
    void trimSystemText_data();
    void trimSystemText();
    void failedQueryRaisesTrimmedSystemText();
    void agreesWithQStorageInfo();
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

void tst_FreeSpace::measuresWhereTheFramesGo_data() {
    QTest::addColumn<bool>("dateFolderExists");
    QTest::addColumn<QString>("queried");
    QTest::newRow("date folder not made yet: the output root") << false << "/opt/dayframes/";
    QTest::newRow("date folder there: where it leads") << true << "/opt/dayframes/240315";
}

void tst_FreeSpace::measuresWhereTheFramesGo() {
    QFETCH(bool, dateFolderExists);
    QFETCH(QString, queried);
    QString asked;
    const FreeSpaceSource source{[&](const std::string& folder) {
                                     asked = QString::fromStdString(folder);
                                     return std::uint64_t(5 * 1024 + 600);
                                 },
                                 [&](const std::string& path) {
                                     return dateFolderExists && path == "/opt/dayframes/240315";
                                 },
                                 {}};
    QCOMPARE(FreeSpaceKB("/opt/dayframes/", "/opt/dayframes/240315", source), 6);
    QCOMPARE(asked, queried);
}

// The date folder is a link to another disk: the figure is that disk's, as the frames go there.
void tst_FreeSpace::followsTheDateFolderAcrossALink() {
    QTemporaryDir program;
    QTemporaryDir elsewhere;
    QVERIFY(program.isValid() && elsewhere.isValid());
    const std::string root = program.path().toStdString() + '/';
    const QString dateFolder = program.filePath("240315");
    QVERIFY(QFile::link(elsewhere.path(), dateFolder));
    QString asked;
    FreeSpaceSource source = SystemFreeSpaceSource();
    source.freeBytes = [&](const std::string& folder) {
        asked = QString::fromStdString(folder);
        return std::uint64_t(0);
    };
    FreeSpaceKB(root, dateFolder.toStdString(), source);
    QCOMPARE(asked, dateFolder);
    QVERIFY(QFile::remove(dateFolder));
    FreeSpaceKB(root, dateFolder.toStdString(), source);
    QCOMPARE(asked, QString::fromStdString(root));
}

void tst_FreeSpace::severalDatesOnSeveralDisks_data() {
    QTest::addColumn<QStringList>("dateDisks");  // the disk of each existing date folder, "-" none
    QTest::addColumn<QString>("disks");          // each disk measured: "folder:free KiB:frames"
    QTest::newRow("all under the root") << QStringList{"-", "-", "-"} << "root:40:30";
    QTest::newRow("one on the root's disk") << QStringList{"root", "-", "-"} << "root:40:30";
    QTest::newRow("one on a disk of its own")
        << QStringList{"-", "small", "-"} << "root:40:20 d1:2:10";
    // 2 TiB and more: the figure as it is, not cut at 2^31 KiB.
    QTest::newRow("two on one large disk")
        << QStringList{"large", "-", "large"} << "root:40:10 d0:8589934592:20";
}

// Each date's frames are counted on the disk its folder is on, the root's when it is not made
// yet; each disk is measured once.
void tst_FreeSpace::severalDatesOnSeveralDisks() {
    QFETCH(QStringList, dateDisks);
    QFETCH(QString, disks);
    const QMap<QString, std::uint64_t> freeBytes{
        {"root", 40 * 1024}, {"small", 2 * 1024}, {"large", std::uint64_t(8) << 40}};
    const auto diskOf = [&](const std::string& path) {
        const QString p = QString::fromStdString(path);
        return p == "root" ? QStringLiteral("root") : dateDisks[p.mid(1).toInt()];
    };
    int measured = 0;
    const FreeSpaceSource source{
        [&](const std::string& folder) { return ++measured, freeBytes[diskOf(folder)]; },
        [&](const std::string& path) { return diskOf(path) != "-"; },
        [&](const std::string& path) { return std::uint64_t(qHash(diskOf(path))); }};
    const std::vector<std::string> dates{"d0", "d1", "d2"};
    QStringList got;
    for (const RunDisk& disk : RunDisks(
             "root", dates, [](std::size_t) { return 10; }, source))
        got << QStringLiteral("%1:%2:%3")
                   .arg(QString::fromStdString(disk.folder))
                   .arg(disk.freeKB)
                   .arg(disk.frames);
    QCOMPARE(got.join(u' '), disks);
    QCOMPARE(measured, got.size());
}

void tst_FreeSpace::framesTakeWholeBlocks_data() {
    QTest::addColumn<qint64>("frameBytes");
    QTest::addColumn<qint64>("blockBytes");
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<qint64>("dates");
    QTest::addColumn<qint64>("needed");  // KiB
    // A JPEG at quality 1: 2000 bytes, but a whole block of 4 KiB each.
    QTest::newRow("small frames, 4 KiB blocks") << 2000LL << 4096LL << 1000LL << 0LL << 4000LL;
    QTest::newRow("small frames, 1 KiB blocks") << 2000LL << 1024LL << 1000LL << 0LL << 2000LL;
    // The window's BMP, 230454 bytes: 57 blocks, 228 KiB, not its figure of 226.
    QTest::newRow("a BMP of 320x240x24") << 230454LL << 4096LL << 240LL << 0LL << 240 * 228LL;
    QTest::newRow("exactly a block") << 8192LL << 4096LL << 10LL << 0LL << 80LL;
    // A date of 2 hours of 240 entries: each hour folder 240 x 32 bytes and a block, 3 blocks;
    // the date folder 2 entries and a block, 2 blocks.
    QTest::newRow("with its folders") << 4096LL << 4096LL << 480LL << 1LL << 480 * 4 + 8 + 2 * 12LL;
}

// The room a run takes: each frame as the whole blocks it fills on its disk, and its folders.
void tst_FreeSpace::framesTakeWholeBlocks() {
    QFETCH(qint64, frameBytes);
    QFETCH(qint64, blockBytes);
    QFETCH(qint64, frames);
    QFETCH(qint64, dates);
    QFETCH(qint64, needed);
    RunDisk disk{"d", 0, frames, blockBytes, dates};
    QCOMPARE(NeededKB(disk, frameBytes, 2, 240), needed);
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

// The real query agrees with Qt's own reading of the same file system. Other tests may be
// writing meanwhile, so the two need only be close.
void tst_FreeSpace::agreesWithQStorageInfo() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStorageInfo storage(dir.path());
    QVERIFY(storage.isValid());
    const std::int64_t expected = KiBFromBytes(std::uint64_t(storage.bytesAvailable()));
    const std::int64_t kib = SystemFreeSpaceKB(dir.path().toStdString() + '/', {});
    QVERIFY2(std::abs(kib - expected) < (std::int64_t(1) << 20),
             qPrintable(QStringLiteral("%1 KiB, Qt %2 KiB").arg(kib).arg(expected)));
}

QTEST_GUILESS_MAIN(tst_FreeSpace)
#include "tst_free_space.moc"
