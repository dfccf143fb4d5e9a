#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "failure.h"
#include "manifest.h"
#include "recording_view.h"
#include "run.h"
#include "test_support.h"

namespace {

RunSettings EightToNine() {
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 8;
    s.EndHour = 9;
    s.IntervalSeconds = 15;
    return s;
}

}  // namespace

// BMP at disk speed on several writers, each on quarters of an hour of the schedule.
class tst_Writers : public QObject {
    Q_OBJECT
private slots:
    void init();
    void bmpWritersRerunOnADiskThatSyncsInBatches_data();
    void bmpWritersRerunOnADiskThatSyncsInBatches();

private:
    RunOptions Options(const QString& root) const { return TestRunOptions(root); }
    // The first `frames` frames of the run.
    void Write(const RunSettings& s, RunOptions options, int frames) {
        RecordingView view;
        options.stopRequested = [&view, frames] { return view.steps >= frames; };
        RunFrames(s, view, options);
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Writers::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Writers::bmpWritersRerunOnADiskThatSyncsInBatches_data() {
    QTest::addColumn<int>("jobs");
    QTest::newRow("one writer") << 1;
    QTest::newRow("four writers") << 4;
}

// BMP writers rerun over a tree of two dates: each replaced frame is synced in a batch with
// others before its rename. Every batch is
// published before its writer moves to another hour or date and at the end of each span: every
// old file is replaced by its frame, byte for byte, none left under a temporary name, each
// listed once.
void tst_Writers::bmpWritersRerunOnADiskThatSyncsInBatches() {
    QFETCH(int, jobs);
    RunSettings s = EightToNine();
    s.StartHour = 22;
    s.EndHour = 24;
    RunOptions one = Options(m_dir->filePath("one"));
    one.days = 2;
    Write(s, one, 960);

    RunOptions options = Options(m_dir->filePath("four"));
    options.days = 2;
    options.jobs = jobs;
    std::atomic<int> syncs = 0;
    options.fileCalls.fdatasync = [&](int fd) {
        ++syncs;
        return ::fdatasync(fd);
    };
    Write(s, options, 960);
    const QStringList files = FilesUnder(m_dir->filePath("four"));
    QCOMPARE(files, FilesUnder(m_dir->filePath("one")));
    QCOMPARE(syncs.load(), 0);  // a fresh tree: nothing replaced
    for (const QString& f : files) QVERIFY(WriteAll(m_dir->filePath("four/" + f), "old"));

    FILE* file = std::fopen(qPrintable(m_dir->filePath("m.csv")), "w");
    Manifest manifest(file, QStringLiteral("m.csv"), [] { return 0; });
    options.manifest = &manifest;
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);
    std::fclose(file);
    QCOMPARE(result.written, 960);
    for (const QString& f : files) {
        QVERIFY2(ReadAll(m_dir->filePath("four/" + f)) == ReadAll(m_dir->filePath("one/" + f)),
                 qPrintable(f));
    }
    int entries = 0;  // hidden ones too
    for (QDirIterator it(m_dir->filePath("four"), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++entries;
    QCOMPARE(entries, files.size());
    QCOMPARE(syncs.load(), 960);
    QStringList listed;
    const QStringList lines = QString::fromUtf8(ReadAll(m_dir->filePath("m.csv"))).split("\r\n");
    for (const QString& line : lines.mid(1, lines.size() - 2)) listed << line.section(u',', 0, 0);
    QCOMPARE(listed, files);
}

QTEST_MAIN(tst_Writers)
#include "tst_writers.moc"
