#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "failure.h"
#include "frame_files.h"
#include "test_support.h"

namespace {

QString CreateError(const QString& path, int error) {
    return QStringLiteral("ファイル \"%1\" (%2) を作成できません").arg(path, SystemErrorText(error));
}

// The failure text of one frame's write; empty when it is written.
QString FailureOfWrite(FrameFiles&& files, const QString& path, const FrameRaster& raster,
                       int folderError = 0) {
    try {
        files.Write(path.toStdString(), MakeBmpHeader(raster), raster, folderError);
    } catch (const Failure& f) {
        return f.Text();
    }
    return QString();
}

}  // namespace

class tst_FrameFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void replacesWhatStandsThere_data();
    void replacesWhatStandsThere();
    void folderErrorIsTheReason_data();
    void folderErrorIsTheReason();
    void linkPlantedAfterTheDelete_data();
    void linkPlantedAfterTheDelete();
    void fullDiskWaitsForTheOldFiles_data();
    void fullDiskWaitsForTheOldFiles();
    void noDescriptorLeftWaitsForTheOldFiles_data();
    void noDescriptorLeftWaitsForTheOldFiles();

private:
    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void tst_FrameFiles::initTestCase() { QVERIFY(m_dir.isValid()); }

void tst_FrameFiles::replacesWhatStandsThere_data() {
    QTest::addColumn<QString>("standing");  // what is at the frame's path before the write
    QTest::addColumn<int>("error");         // the create error, 0 when the frame is written
    QTest::newRow("nothing") << "nothing" << 0;
    QTest::newRow("older file") << "file" << 0;
    QTest::newRow("symlink to a file") << "symlink" << 0;
    QTest::newRow("dangling symlink") << "dangling" << 0;
    QTest::newRow("FIFO") << "fifo" << 0;
    QTest::newRow("hard link") << "hardlink" << 0;
    QTest::newRow("folder") << "folder" << int(EISDIR);
    QTest::newRow("plain file as the folder") << "file-as-folder" << int(ENOTDIR);
}

// A run's write ends exactly as deleting the entry and then creating the file does: the name is a
// new regular file of the frame's length, what it stood for elsewhere (a link's target, a hard
// link's other name) is as it was, and a folder stays and fails the create.
void tst_FrameFiles::replacesWhatStandsThere() {
    QFETCH(QString, standing);
    QFETCH(int, error);
    const QByteArray old(4096, 'o');
    const FrameRaster raster(320, 240, 24);
    const BmpHeader header = MakeBmpHeader(raster);
    QStringList outcomes;
    for (const bool plainOrder : {true, false}) {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString other = dir.filePath("other");
        QString path = dir.filePath("frame.bmp");
        if (standing == "file") QVERIFY(WriteAll(path, old));
        if (standing == "symlink" || standing == "hardlink") QVERIFY(WriteAll(other, old));
        if (standing == "symlink") QVERIFY(QFile::link(other, path));
        if (standing == "dangling") QCOMPARE(symlink("nowhere", qPrintable(path)), 0);
        if (standing == "fifo") QCOMPARE(mkfifo(qPrintable(path), 0666), 0);
        if (standing == "hardlink") QCOMPARE(link(qPrintable(other), qPrintable(path)), 0);
        if (standing == "folder") QVERIFY(QDir(dir.path()).mkdir("frame.bmp"));
        if (standing == "file-as-folder") {
            QVERIFY(WriteAll(other, old));
            path = other + "/frame.bmp";
        }

        QString failure;
        if (plainOrder) {
            (void)unlink(qPrintable(path));
            try {
                WriteFrameFile(raster, header, path.toStdString());
            } catch (const Failure& f) {
                failure = f.Text();
            }
        } else {
            failure = FailureOfWrite(FrameFiles(), path, raster);
        }
        QCOMPARE(failure, error == 0 ? QString() : CreateError(path, error));

        const QFileInfo written(path);
        if (error == 0) {
            QVERIFY(written.isFile() && !written.isSymLink());
            QCOMPARE(written.size(), qint64(54 + 320 * 240 * 3));
        }
        if (standing == "symlink" || standing == "hardlink" || standing == "file-as-folder")
            QCOMPARE(ReadAll(other), old);
        outcomes << QStringLiteral("%1 %2 %3 %4")
                        .arg(written.isDir())
                        .arg(written.isSymLink())
                        .arg(written.size())
                        .arg(QDir(dir.path())
                                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                                 .join(u','));
    }
    QCOMPARE(outcomes[1], outcomes[0]);
}

void tst_FrameFiles::folderErrorIsTheReason_data() {
    QTest::addColumn<QString>("frame");  // relative to the test folder
    QTest::addColumn<int>("folderError");
    QTest::addColumn<int>("reason");
    QTest::newRow("folder refused") << "absent/frame.bmp" << int(EACCES) << int(EACCES);
    QTest::newRow("no inode left for the folder")
        << "absent/frame.bmp" << int(ENOSPC) << int(ENOSPC);
    QTest::newRow("no folder error") << "absent/frame.bmp" << 0 << int(ENOENT);
    // mkdir's EEXIST says only that something stands there; the create says what.
    QTest::newRow("a file where the folder goes")
        << "blocker/frame.bmp" << int(EEXIST) << int(ENOTDIR);
}

void tst_FrameFiles::folderErrorIsTheReason() {
    QFETCH(QString, frame);
    QFETCH(int, folderError);
    QFETCH(int, reason);
    QVERIFY(WriteAll(PathOf("blocker"), QByteArray()));
    const QString path = m_dir.filePath(frame);
    QCOMPARE(FailureOfWrite(FrameFiles(), path, FrameRaster(320, 240, 24), folderError),
             CreateError(path, reason));
}

void tst_FrameFiles::linkPlantedAfterTheDelete_data() {
    QTest::addColumn<int>("plants");  // how many deletes of the frame's path are followed by a link
    QTest::addColumn<int>("error");
    QTest::newRow("once") << 1 << 0;
    // Someone who keeps planting wins nothing but the create error.
    QTest::newRow("every time") << 1000 << int(EEXIST);
}

// Another user who can write to the hour folder plants a link to a file of theirs in the gap
// between the delete and the create: the link is deleted like an old frame, never written through.
void tst_FrameFiles::linkPlantedAfterTheDelete() {
    QFETCH(int, plants);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath("victim");
    const QString path = dir.filePath("frame.bmp");
    const QByteArray victim("not a frame");
    QVERIFY(WriteAll(target, victim));
    QVERIFY(WriteAll(path, QByteArray()));
    FileCalls calls = SystemFileCalls();
    int planted = 0;
    calls.unlink = [&](const char* at) {
        const int result = ::unlink(at);
        if (planted < plants && symlink(qPrintable(target), at) == 0) ++planted;
        return result;
    };

    QCOMPARE(FailureOfWrite(FrameFiles(calls), path, FrameRaster(320, 240, 24)),
             error == 0 ? QString() : CreateError(path, error));
    QCOMPARE(ReadAll(target), victim);
    if (error == 0) {
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(QFileInfo(path).size(), qint64(54 + 320 * 240 * 3));
    }
}

void tst_FrameFiles::fullDiskWaitsForTheOldFiles_data() {
    QTest::addColumn<bool>("oldFile");  // an older frame stands at the path
    QTest::addColumn<int>("fullWrites");
    QTest::addColumn<QString>("failure");
    QTest::newRow("old file held, room once it is freed") << true << 1 << QString();
    // Waiting for the pool frees nothing more: the second write error is reported.
    QTest::newRow("old file held, still full") << true << 1000 << "ストリームへの書き込みエラー";
    // Nothing held that could free room: reported at once, as without a pool.
    QTest::newRow("fresh path") << false << 1 << "ストリームへの書き込みエラー";
}

// A disk that is full until the old frame's blocks are freed (the last hold's close): the write
// that finds it full waits for the pool and writes the whole frame again.
void tst_FrameFiles::fullDiskWaitsForTheOldFiles() {
    QFETCH(bool, oldFile);
    QFETCH(int, fullWrites);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("frame.bmp");
    if (oldFile) QVERIFY(WriteAll(path, QByteArray(300000, 'o')));
    FileCalls calls = SystemFileCalls();
    int full = 0;
    calls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (full < fullWrites) {
            ++full;
            // Part of the frame fits, then the disk is full.
            (void)::write(fd, parts[0].iov_base, parts[0].iov_len);
            errno = ENOSPC;
            return -1;
        }
        return ::writev(fd, parts, count);
    };

    FrameRaster raster(320, 240, 24);
    raster.Pixels()[1000] = 7;  // a frame that no stray byte could pass for
    const BmpHeader header = MakeBmpHeader(raster);
    QCOMPARE(FailureOfWrite(FrameFiles(calls), path, raster), failure);
    if (failure.isEmpty()) {
        const QByteArray written = ReadAll(path);
        QCOMPARE(written.size(), qsizetype(54 + raster.ImageSize()));
        QCOMPARE(written.left(54), QByteArray(reinterpret_cast<const char*>(header.data()), 54));
        QVERIFY(written.mid(54) == QByteArray::fromRawData(
                                       reinterpret_cast<const char*>(raster.Pixels()),
                                       qsizetype(raster.ImageSize())));
    }
}

void tst_FrameFiles::noDescriptorLeftWaitsForTheOldFiles_data() {
    QTest::addColumn<bool>("oldFile");
    QTest::addColumn<QString>("failure");  // "" when the frame is written
    QTest::newRow("old file held") << true << "";
    QTest::newRow("fresh path") << false << "Too many open files";
}

// The create after the old file was handed to the pool finds no descriptor left (the rest of the
// program holds them): it waits for the pool to close the old file's hold and tries again. With
// nothing held, the create error is reported at once.
void tst_FrameFiles::noDescriptorLeftWaitsForTheOldFiles() {
    QFETCH(bool, oldFile);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("frame.bmp");
    if (oldFile) QVERIFY(WriteAll(path, QByteArray()));
    FileCalls calls = SystemFileCalls();
    bool refused = false;
    calls.open = [&](const char* at, int flags, mode_t mode) {
        const bool afterTheDelete = !oldFile || !QFileInfo::exists(QString::fromLocal8Bit(at));
        if ((flags & O_CREAT) && afterTheDelete && !refused) {
            refused = true;
            errno = EMFILE;
            return -1;
        }
        return ::open(at, flags, mode);
    };
    const FrameRaster raster(320, 240, 24);
    const QString text = FailureOfWrite(FrameFiles(calls), path, raster);
    QVERIFY(refused);
    QCOMPARE(text, failure.isEmpty() ? QString() : CreateError(path, EMFILE));
    if (failure.isEmpty()) QCOMPARE(QFileInfo(path).size(), qint64(54 + raster.ImageSize()));
}

QTEST_GUILESS_MAIN(tst_FrameFiles)
#include "tst_frame_files.moc"
