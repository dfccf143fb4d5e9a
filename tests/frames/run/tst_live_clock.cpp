#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <deque>
#include <memory>

#include "encoders.h"
#include "live_clocks.h"
#include "manifest.h"
#include "name_pattern.h"
#include "recording_view.h"
#include "run.h"
#include "test_support.h"

namespace {

constexpr std::int64_t kMs = 1'000'000;

// A real-time clock that moves only as a live run waits, and is stepped as the test says: at a
// wait (a step of the clock, or a suspend while waiting) or inside a frame's write (a suspend
// while the disk works).
struct SteppedClock {
    std::int64_t now = 0;
    std::int64_t steady = 0;  // the time that passed, whatever the steps
    std::int64_t steppedAt = -1;  // `steady` at the last step taken
    std::deque<std::int64_t> atSleeps;  // taken one at each wait once armed
    std::int64_t inWrite = 0;           // taken at the next write once armed
    bool armed = false;
    LiveClock Clock() {
        return {[this] { return now; },
                [this](std::int64_t deadline) {
                    if (armed && !atSleeps.empty()) {
                        steppedAt = steady;
                        now += atSleeps.front();
                        atSleeps.pop_front();
                        return;
                    }
                    steady += std::max<std::int64_t>(deadline - now, 0);
                    now = std::max(now, deadline);
                },
                [this] { return steady; }};
    }
};

// The folder `name` in the folder open at `fd` (or the path itself), without a trailing "/.".
QString FolderOf(int fd, const char* name) {
    QString folder = QString::fromLocal8Bit(name);
    if (fd != AT_FDCWD)
        folder = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget() + '/' + folder;
    return QDir::cleanPath(folder);
}

// What a watcher that adds a watch to each new folder needs: each folder made a gap or more (by
// the time that passed, the clock's steps aside) before a folder is made in it or a frame reaches
// its name in it.
struct FolderWatch {
    const SteppedClock& clock;
    QMap<QString, std::int64_t> madeAt;
    QStringList tooSoon;
    QList<std::int64_t> published;  // when each frame reached its name

    void SoonAfter(const QString& folder, const QString& what) {
        if (madeAt.contains(folder) && clock.steady - madeAt[folder] < 200 * kMs)
            tooSoon << QStringLiteral("%1 %2 ms after its folder")
                           .arg(what)
                           .arg((clock.steady - madeAt[folder]) / kMs);
    }
    void Watch(FileCalls& calls) {
        calls.mkdirat = [this](int parent, const char* name, mode_t mode) {
            const QString folder = FolderOf(parent, name);
            SoonAfter(QFileInfo(folder).path(), folder);
            madeAt[folder] = clock.steady;
            return ::mkdirat(parent, name, mode);
        };
        const auto renamed = calls.renameat2;
        calls.renameat2 = [this, renamed](int a, const char* from, int b, const char* to,
                                          unsigned f) {
            SoonAfter(FolderOf(b, "."), QString::fromLatin1(to));
            published << clock.steady;
            return renamed(a, from, b, to, f);
        };
    }
};

// The frame names' HHMMSS.
QString TimeOfName(const char* name) { return QString::fromLatin1(name).mid(6, 6); }

QMap<QString, int> StatusCounts(const QByteArray& csv) {
    QMap<QString, int> counts;
    const QList<QByteArray> lines = csv.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) ++counts[QString::fromLatin1(lines[i].trimmed().split(',').last())];
    return counts;
}

}  // namespace

class tst_LiveClock : public QObject {
    Q_OBJECT
private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void followsTheClock_data();
    void followsTheClock();
    void foldersAfterAJumpComeOneLevelAtATime_data();
    void foldersAfterAJumpComeOneLevelAtATime();
    void theRenameIsTheOnlyCallAfterTheStamp_data();
    void theRenameIsTheOnlyCallAfterTheStamp();
    void dateFolderComesWellBeforeItsHourFolder_data();
    void dateFolderComesWellBeforeItsHourFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_LiveClock::followsTheClock_data() {
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("after");               // frames published before the clock moves
    QTest::addColumn<QList<qint64>>("atSleeps");  // ms, one at each wait from then on
    QTest::addColumn<qint64>("inWrite");          // ms, in the next frame's write
    QTest::addColumn<QString>("published");       // HHMMSS of each frame reaching its name
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("rewritten");
    QTest::addColumn<int>("encodes");  // frames painted and encoded, published or not
    using L = QList<qint64>;
    QTest::newRow("steady") << 1 << 3 << L{} << 0LL << "100005 100010 100015 100020 100025 100030" << 0
                            << 0 << 6;
    // Back 2 s while waiting for 10:00:20: 10:00:15 comes again and replaces its frame.
    QTest::newRow("back 2 s") << 1 << 3 << L{-2000} << 0LL
                              << "100005 100010 100015 100015 100020 100025" << 0 << 1 << 7;
    // Back 30 s after 10:00:30: from 10:00:00 (before the run began) on, each frame again.
    QTest::newRow("back 30 s")
        << 1 << 6 << L{-30000} << 0LL
        << "100005 100010 100015 100020 100025 100030 100000 100005 100010 100015 100020 100025"
        << 0 << 5 << 13;
    // Its hour folder made then, 09:00:15 is too soon after it; before the run's start, it is
    // not counted.
    QTest::newRow("back 1 h") << 1 << 3 << L{-3600'000} << 0LL
                              << "100005 100010 100015 090020 090025 090030" << 0 << 0 << 7;
    // To 08:00:15, before the day's first stamp: from 09:00:00 on.
    QTest::newRow("back 2 h") << 1 << 3 << L{-7200'000} << 0LL
                              << "100005 100010 100015 090000 090005 090010" << 0 << 0 << 7;
    // On 29.5 s while waiting for 10:00:20: five stamps passed, none painted but the one ready.
    QTest::newRow("forward 30 s") << 1 << 3 << L{29'500} << 0LL
                                  << "100005 100010 100015 100045 100050 100055" << 5 << 0 << 7;
    QTest::newRow("forward 1 h") << 1 << 3 << L{3599'500} << 0LL
                                 << "100005 100010 100015 110015 110020 110025" << 719 << 0 << 7;
    // Into the next day's 10:00:15: the rest of the first day and the second's first hour.
    QTest::newRow("forward 1 day") << 2 << 3 << L{86399'500} << 0LL
                                   << "100005 100010 100015 100015 100020 100025" << 2159 << 0
                                   << 7;
    // Suspended for 10.2 s while 10:00:20 is written: it and 10:00:25 passed.
    QTest::newRow("suspend in a write") << 1 << 3 << L{} << 10'200LL
                                        << "100005 100010 100015 100030 100035 100040" << 2 << 0
                                        << 7;
    // A step on and back (an NTP correction): the stamps skipped are written when the clock
    // shows them again, those written before replaced.
    QTest::newRow("on 30 s, back 30 s")
        << 1 << 3 << L{30'000, -30'000} << 0LL
        << "100005 100010 100015 100045 100015 100020 100025 100030 100035 100040 100045" << 5
        << 2 << 13;
    // Before the first frame, while its folders are made: followed as after it, from the stamps
    // the clock shows then (before the run's start: written, not rewritten).
    QTest::newRow("back 10 s before the first frame")
        << 1 << 0 << L{-10'000} << 0LL << "095955 100000 100005 100010 100015 100020" << 0 << 0
        << 6;
    QTest::newRow("back 1 h before the first frame")
        << 1 << 0 << L{-3600'000} << 0LL << "090005 090010 090015 090020 090025 090030" << 0 << 0
        << 6;
    // Back a day (none of the run's: dark), then on again past where it was: only the run's own
    // stamps from its start that it never wrote are skipped, not those before its start nor
    // those written before the step.
    QTest::newRow("back 1 day, on 1 day")
        << 1 << 3 << L{-86400'000, 86400'000 + 15'000} << 0LL
        << "100005 100010 100015 100030 100035 100040" << 2 << 0 << 7;
}

// A live PNG run of 09-12 at 5 s from 10:00:02, the clock stepped after its third frame (or
// sixth): it
// follows the clock, each stamp it shows written at its time, again after a step back, and
// those passed by a step on or a suspend counted skipped without painting them. The counts add
// up in the result and the manifest.
void tst_LiveClock::followsTheClock() {
    QFETCH(int, days);
    QFETCH(int, after);
    QFETCH(QList<qint64>, atSleeps);
    QFETCH(qint64, inWrite);
    QFETCH(QString, published);
    QFETCH(int, skipped);
    QFETCH(int, rewritten);
    QFETCH(int, encodes);
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 9;
    s.EndHour = 12;
    s.IntervalSeconds = 5;
    SteppedClock clock;
    clock.now = LocalNs(s.RunDate, 10, 0, 2);
    for (const qint64 ms : atSleeps) clock.atSleeps.push_back(ms * kMs);
    clock.inWrite = inWrite * kMs;
    clock.armed = after == 0;
    const LiveClock live = clock.Clock();
    RunOptions options = TestRunOptions(m_dir->filePath("out"));
    options.live = &live;
    options.liveFrom = clock.now;
    options.days = days;
    options.fileFormat = FrameFileFormat::Png;
    const int frames = int(published.count(u' ')) + 1;
    QStringList names;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to, unsigned f) {
        names << TimeOfName(to);
        if (names.size() == after) clock.armed = true;
        return ::renameat2(a, from, b, to, f);
    };
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
        if (clock.armed && clock.inWrite != 0) {
            clock.steady += clock.inWrite;
            clock.now += std::exchange(clock.inWrite, 0);
        }
        return ::writev(fd, parts, count);
    };
    int encoded = 0;
    options.encode = [&](FrameEncoder& encoder, const FrameRaster& raster, const StampTime& time,
                         std::vector<std::uint8_t>& file) {
        ++encoded;
        encoder.Encode(raster, time, file);
    };
    options.stopRequested = [&] { return names.size() >= frames; };
    // Whatever the clock did, a watcher that follows new folders sees every frame.
    FolderWatch watch{clock, {}, {}, {}};
    watch.Watch(options.fileCalls);
    const QString manifestPath = m_dir->filePath("manifest.csv");
    FILE* file = std::fopen(qPrintable(manifestPath), "w");
    {
        Manifest manifest(file, manifestPath, [] { return 0; });
        options.manifest = &manifest;
        RecordingView view;
        const RunResult result = RunFrames(s, view, options);
        QVERIFY(result.stopped);
        QCOMPARE(names.join(u' '), published);
        QCOMPARE(result.skipped, skipped);
        QCOMPARE(result.rewritten, rewritten);
        QCOMPARE(result.written + result.rewritten, frames);
        QCOMPARE(view.steps, result.written + result.rewritten);
    }
    std::fclose(file);
    QCOMPARE(encoded, encodes);
    const QMap<QString, int> statuses = StatusCounts(ReadAll(manifestPath));
    QCOMPARE(statuses.value("written") + statuses.value("rewritten"), frames);
    QCOMPARE(statuses.value("rewritten"), rewritten);
    QCOMPARE(statuses.value("skipped"), skipped);
    // Every frame whole at its name, nothing else left in the tree.
    QCOMPARE(FilesUnder(m_dir->filePath("out")).size(), frames - rewritten);
    QVERIFY2(watch.tooSoon.isEmpty(), qPrintable(watch.tooSoon.join(u'\n')));
}

void tst_LiveClock::foldersAfterAJumpComeOneLevelAtATime_data() {
    QTest::addColumn<QString>("pattern");  // --names; empty: the default layout
    QTest::addColumn<QDate>("date");       // of two days at 1 s
    QTest::addColumn<QTime>("from");
    QTest::addColumn<qint64>("stepMs");  // after the third frame
    QTest::addColumn<int>("levels");     // the new folder levels it needs
    QTest::addColumn<QString>("next");   // the first frame after it
    QTest::addColumn<int>("withinMs");   // after the step
    const QString six = "cam/%Y/%m/%d/%H/%M/%S";
    QTest::newRow("+1 h across midnight") << "" << QDate(2024, 3, 15) << QTime(23, 59, 50)
                                          << 3600'000LL << 2 << "240316/24031600/240316005954.bmp"
                                          << 1500;
    QTest::newRow("+1 day") << "" << QDate(2024, 3, 15) << QTime(23, 59, 50) << 86400'000LL << 2
                            << "240316/24031623/240316235954.bmp" << 1500;
    QTest::newRow("-1 h, back across midnight")
        << "" << QDate(2024, 3, 15) << QTime(0, 0, 20) << -3600'000LL << 1
        << "240314/24031423/240314230024.bmp" << 1500;
    // Four levels of a six-level tree (the year's was made ahead for midnight): a gap each.
    QTest::newRow("+1 h across a new year, six levels")
        << six << QDate(2024, 12, 31) << QTime(23, 59, 50) << 3600'000LL << 4
        << "cam/2025/01/01/00/59/58.bmp" << 2500;
    // Landing 50 ms before the hour: 11:00:00 comes too soon after its two new folders.
    QTest::newRow("+9 s landing 50 ms before an hour, six levels")
        << six << QDate(2024, 3, 15) << QTime(10, 59, 44) << 8'950LL << 2
        << "cam/2024/03/15/11/00/01.bmp" << 1500;
}

// A jump of the clock that needs several new folder levels: they are made one at a time, each a
// folder gap before the next and before the frame (a watcher that follows new folders misses
// none), the stamps that come sooner skipped, and the next frame soon after.
void tst_LiveClock::foldersAfterAJumpComeOneLevelAtATime() {
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(QTime, from);
    QFETCH(qint64, stepMs);
    QFETCH(int, levels);
    QFETCH(QString, next);
    QFETCH(int, withinMs);
    const ZoneForTest utc("UTC0");
    RunSettings s;
    s.RunDate = from.hour() == 0 ? date.addDays(-1) : date;
    s.StartHour = 0;
    s.EndHour = 24;
    s.IntervalSeconds = 1;
    QString problem;
    const NamePattern names = NamePattern::Parse(pattern.toStdString(), ".bmp",
                                                 NameCharset::Portable, problem);
    SteppedClock clock;
    clock.now = UtcNs(date, from.hour(), from.minute(), from.second(), from.msec());
    clock.atSleeps.push_back(stepMs * kMs);
    const LiveClock live = clock.Clock();
    RunOptions options = TestRunOptions(m_dir->filePath("out"));
    options.live = &live;
    options.liveFrom = clock.now;
    options.days = 2;
    if (!pattern.isEmpty()) options.names = &names;
    FolderWatch watch{clock, {}, {}, {}};
    QStringList renamed;
    options.fileCalls.renameat2 = [&](int a, const char* f, int b, const char* t, unsigned fl) {
        renamed << QDir(m_dir->filePath("out"))
                       .relativeFilePath(FolderOf(b, ".") + '/' + QString::fromLatin1(t));
        if (renamed.size() == 3) clock.armed = true;
        return ::renameat2(a, f, b, t, fl);
    };
    watch.Watch(options.fileCalls);
    int madeBefore = -1;  // folders there before the step
    options.stopRequested = [&] {
        if (madeBefore < 0 && clock.armed) madeBefore = int(watch.madeAt.size());
        return renamed.size() >= 5;
    };
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);
    QVERIFY(result.stopped);
    QVERIFY2(watch.tooSoon.isEmpty(), qPrintable(watch.tooSoon.join(u'\n')));
    QCOMPARE(renamed.size(), 5);
    QCOMPARE(renamed[3], next);
    QCOMPARE(int(watch.madeAt.size()) - madeBefore, levels);
    QVERIFY2(watch.published[3] - clock.steppedAt <= withinMs * kMs,
             qPrintable(QString::number((watch.published[3] - clock.steppedAt) / kMs)));
}

void tst_LiveClock::theRenameIsTheOnlyCallAfterTheStamp_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("BMP") << int(FrameFileFormat::Bmp);
    QTest::newRow("JPEG") << int(FrameFileFormat::Jpeg);
    QTest::newRow("PNG") << int(FrameFileFormat::Png);
}

// Each live frame is painted, encoded, written and synced under its temporary name before the
// clock reaches its stamp; at the stamp it is only renamed.
void tst_LiveClock::theRenameIsTheOnlyCallAfterTheStamp() {
    QFETCH(int, format);
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 10;
    s.EndHour = 11;
    s.IntervalSeconds = 5;
    SteppedClock clock;
    clock.now = LocalNs(s.RunDate, 10, 0, 2);
    const LiveClock live = clock.Clock();
    RunOptions options = TestRunOptions(m_dir->path());
    options.live = &live;
    options.liveFrom = clock.now;
    options.fileFormat = FrameFileFormat(format);
    struct Call {
        QString what;
        std::int64_t at;
    };
    QList<Call> calls;
    const auto note = [&](const QString& what) { calls.append({what, clock.now}); };
    FileCalls& c = options.fileCalls;
    const FileCalls system = SystemFileCalls();
    c.openat = [&, system](int d, const char* n, int f, mode_t m) {
        note("openat");
        return system.openat(d, n, f, m);
    };
    c.writev = [&, system](int fd, const iovec* p, int n) {
        note("writev");
        return system.writev(fd, p, n);
    };
    c.fdatasync = [&, system](int fd) {
        note("fdatasync");
        return system.fdatasync(fd);
    };
    c.fstatat = [&, system](int d, const char* n, struct stat* i, int f) {
        note("fstatat");
        return system.fstatat(d, n, i, f);
    };
    c.close = [&, system](int fd) {
        note("close");
        return system.close(fd);
    };
    c.renameat2 = [&, system](int a, const char* f, int b, const char* t, unsigned fl) {
        note("rename " + TimeOfName(t));
        return system.renameat2(a, f, b, t, fl);
    };
    // The disk's room is looked at before the last wait, not between it and the rename.
    options.roomLeft = [&] {
        note("room");
        return true;
    };
    int renames = 0;
    options.stopRequested = [&] {
        renames = 0;
        for (const Call& call : calls) renames += call.what.startsWith("rename");
        return renames >= 4;
    };
    RecordingView view;
    RunFrames(s, view, options);
    QCOMPARE(renames, 4);
    for (int second = 5; second <= 20; second += 5) {
        const std::int64_t stamp = LocalNs(s.RunDate, 10, 0, second);
        const QString name = QStringLiteral("rename 1000%1").arg(second, 2, 10, QChar('0'));
        qsizetype first = 0;  // the first call at or after the stamp
        while (first < calls.size() && calls[first].at < stamp) ++first;
        QVERIFY2(first < calls.size() && calls[first].what == name,
                 qPrintable(QStringLiteral("%1: %2").arg(name, first < calls.size() ? calls[first].what : "none")));
        QCOMPARE(calls[first].at, stamp);
    }
}

void tst_LiveClock::dateFolderComesWellBeforeItsHourFolder_data() {
    QTest::addColumn<int>("interval");
    QTest::newRow("1 s") << 1;
    QTest::newRow("5 s") << 5;
    QTest::newRow("15 s") << 15;
}

// Across midnight the new date folder is there an interval and a second before its first hour
// folder is made in it, and that two frames before its first frame: a watcher that adds a watch
// to each new folder has it in place before anything is made inside.
void tst_LiveClock::dateFolderComesWellBeforeItsHourFolder() {
    QFETCH(int, interval);
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 0;
    s.EndHour = 24;
    s.IntervalSeconds = std::uint8_t(interval);
    SteppedClock clock;
    clock.now = LocalNs(s.RunDate, 23, 59, 0);
    const LiveClock live = clock.Clock();
    RunOptions options = TestRunOptions(m_dir->path());
    options.live = &live;
    options.liveFrom = clock.now;
    options.days = 2;
    QMap<QString, std::int64_t> made;
    options.fileCalls.mkdirat = [&](int folder, const char* name, mode_t mode) {
        made.insert(QString::fromLatin1(name).section(u'/', -1), clock.now);
        return ::mkdirat(folder, name, mode);
    };
    QMap<QString, std::int64_t> published;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to, unsigned f) {
        published.insert(QString::fromLatin1(to), clock.now);
        return ::renameat2(a, from, b, to, f);
    };
    options.stopRequested = [&] { return clock.now >= LocalNs(s.RunDate.addDays(1), 0, 0, 30); };
    RecordingView view;
    RunFrames(s, view, options);
    const std::int64_t midnight = LocalNs(s.RunDate.addDays(1), 0, 0, 0);
    QVERIFY(made.contains("240316") && made.contains("24031600"));
    QVERIFY2(made["24031600"] - made["240316"] >= (interval + 1) * kNs,
             qPrintable(QStringLiteral("%1 ns apart").arg(made["24031600"] - made["240316"])));
    QVERIFY(made["24031600"] <= midnight - interval * kNs);
    QCOMPARE(published.value("240316000000.bmp"), midnight);
}

QTEST_MAIN(tst_LiveClock)
#include "tst_live_clock.moc"
