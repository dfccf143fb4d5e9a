#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bmp_file.h"
#include "failure.h"
#include "font_faces.h"
#include "live_clocks.h"
#include "name_pattern.h"
#include "output_names.h"
#include "painting.h"
#include "recording_view.h"
#include "run_fixtures.h"
#include "run.h"
#include "scratch_file_system.h"
#include "test_support.h"

namespace {

// A live run on the real clock stops after `frames` frames, or 30 s on, so that one whose frames
// never come fails at its check, well before Qt Test's own limit ends the whole test.
std::function<bool()> StopAfterFrames(const RecordingView& view, int frames) {
    QElapsedTimer started;
    started.start();
    return [&view, frames, started] { return view.steps >= frames || started.hasExpired(30000); };
}

// What a real-clock run wrote against what it was to write before StopAfterFrames ended it.
QString Arrived(const RunResult& result, int frames) {
    return QStringLiteral("%1 frames written, %2 skipped, when %3 were awaited within 30 s")
        .arg(result.written)
        .arg(result.skipped)
        .arg(frames);
}

}  // namespace

class tst_Live : public QObject {
    Q_OBJECT
private slots:
    void init();
    void liveStampsByTheClock_data();
    void liveStampsByTheClock();
    void liveRunGoesOnIntoTheNextDay();
    void liveRunStartedAfterItsFirstDayRecordsTheNext();
    void liveStampsAreWhatTheLocalClockShows_data();
    void liveStampsAreWhatTheLocalClockShows();
    void liveRunMakesAVanishedFolderAgain();
    void liveFramesAppearWholeAtTheirTime();
    void recursiveWatcherSeesEveryFrameAcrossTheHour();
    void watcherOfEachNewFolderSeesADeepTreeAcrossMidnight();

private:
    RunOptions Options(const QString& root) const { return TestRunOptions(root); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Live::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Live::liveStampsByTheClock_data() {
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("written");  // seconds past 10:00 of the frames written, in order
    QTest::addColumn<int>("skipped");
    QTest::newRow("steady") << "steady"
                            << "05 10 15 20 25 30 35 40 45 50 55" << 0;
    // A suspend, or the clock stepped on, while waiting for 10:00:20.
    QTest::newRow("step forward over four stamps") << "forward"
                                                   << "05 10 15 40 45 50 55" << 4;
    // Stepped back to 10:00:01 after 10:00:15: the clock's stamps again, each replacing its frame.
    QTest::newRow("step back") << "back"
                               << "05 10 15 05 10 15 20 25 30 35 40 45 50 55" << 0;
    // Writing 10:00:15 ahead takes longer than two intervals: it and 10:00:20 passed first.
    QTest::newRow("disk late by more than an interval") << "late disk"
                                                        << "05 10 25 30 35 40 45 50 55" << 2;
    QTest::newRow("disk slow within the interval") << "slow disk"
                                                   << "05 10 15 20 25 30 35 40 45 50 55" << 0;
}

// A live run from 10:00:02 writes each stamp when the clock reaches it, skips those whose time
// passed before their turn, and stops when asked (here at 10:01:00). Each frame is published by
// a rename, and is byte for byte the frame a run at disk speed writes for its stamp.
void tst_Live::liveStampsByTheClock() {
    QFETCH(QString, clock);
    QFETCH(QString, written);
    QFETCH(int, skipped);
    RunSettings s = EightToTen();
    s.StartHour = 10;
    s.EndHour = 11;
    s.IntervalSeconds = 5;
    const QDate day = s.RunDate;
    QVERIFY(QDir(m_dir->path()).mkdir("live") && QDir(m_dir->path()).mkdir("disk"));
    FakeClock fake;
    fake.now = LocalNs(day, 10, 0, 2);
    const LiveClock live = fake.Clock();
    RunOptions options = Options(m_dir->filePath("live"));
    options.live = &live;
    options.liveFrom = fake.now;
    options.stopRequested = [&] { return fake.now >= LocalNs(day, 10, 1, 0); };
    QStringList published;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        published << QString::fromLatin1(to).mid(10, 2);
        if (published.size() == 3) {
            if (clock == "forward") fake.onSleep = [&] { fake.now = LocalNs(day, 10, 0, 37); };
            if (clock == "back") fake.onSleep = [&] { fake.now = LocalNs(day, 10, 0, 1); };
        }
        return ::renameat2(a, from, b, to, flags);
    };
    int writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
        if (++writes == 3 && clock == "late disk") fake.now += 10 * kNs + 300'000'000;
        if (writes == 3 && clock == "slow disk") fake.now += 4 * kNs + 900'000'000;
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);

    QVERIFY(result.stopped);
    QCOMPARE(published.join(u' '), written);
    QCOMPARE(result.written + result.rewritten, published.size());
    QCOMPARE(result.skipped, skipped);
    QCOMPARE(view.calls.filter("max").join(u','), QStringLiteral("max 719"));
    QStringList expected;
    for (const QString& second : published)
        expected << "240315/24031510/2403151000" + second + ".bmp";
    expected.removeDuplicates();
    expected.sort();
    QCOMPARE(FilesUnder(m_dir->filePath("live")), expected);
    QCOMPARE(
        QDir(m_dir->filePath("live/240315/24031510")).entryList(QDir::Hidden | QDir::Files).size(),
        expected.size());

    RecordingView atDiskSpeed;
    QCOMPARE(FailureOfRun(atDiskSpeed, Options(m_dir->filePath("disk")), s), QString());
    for (const QString& f : expected)
        QVERIFY2(ReadAll(m_dir->filePath("live/" + f)) == ReadAll(m_dir->filePath("disk/" + f)),
                 qPrintable(f));
}

// --days 2 --start 23 --end 24, started at 23:59:49: the last two stamps of the first day, then
// on to 23:00 of the next.
void tst_Live::liveRunGoesOnIntoTheNextDay() {
    RunSettings s = EightToTen();
    s.StartHour = 23;
    s.EndHour = 24;
    s.IntervalSeconds = 5;
    const QDate first = s.RunDate;
    FakeClock fake;
    fake.now = LocalNs(first, 23, 59, 49);
    const LiveClock live = fake.Clock();
    RunOptions options = Options(m_dir->path());
    options.live = &live;
    options.liveFrom = fake.now;
    options.days = 2;
    options.stopRequested = [&] { return fake.now >= LocalNs(first.addDays(1), 23, 0, 10); };
    QCOMPARE(CountLiveFrames(s, 2, options.liveFrom), 2 + 720);
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);
    QCOMPARE(result.written, 4);
    QCOMPARE(FilesUnder(m_dir->path()),
             (QStringList{"240315/24031523/240315235950.bmp", "240315/24031523/240315235955.bmp",
                          "240316/24031623/240316230000.bmp", "240316/24031623/240316230005.bmp"}));
}

// --days 2 --start 23 --end 24, started just before midnight: nothing left of the first day, the
// second recorded once, whole, nothing skipped.
void tst_Live::liveRunStartedAfterItsFirstDayRecordsTheNext() {
    RunSettings s = EightToTen();
    s.StartHour = 23;
    s.EndHour = 24;
    s.IntervalSeconds = 5;
    FakeClock fake;
    fake.now = LocalNs(s.RunDate, 23, 59, 59, 500);
    const LiveClock live = fake.Clock();
    RunOptions options = Options(m_dir->path());
    options.live = &live;
    options.liveFrom = fake.now;
    options.days = 2;
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);
    QVERIFY(!result.stopped);
    QCOMPARE(result.planned, 720);
    QCOMPARE(result.written, 720);
    QCOMPARE(result.skipped, 0);
    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 720);
    QCOMPARE(files.first(), QStringLiteral("240316/24031623/240316230000.bmp"));
    // The completion text spans the frames, whatever the clock read around them.
    QCOMPARE(view.calls.last(), QStringLiteral("message どうでもいいけど|23:00:00 - 23:59:55"));
}


void tst_Live::liveStampsAreWhatTheLocalClockShows_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("startHour");
    QTest::addColumn<int>("endHour");
    QTest::addColumn<qint64>("estimatedAt");    // UTC ns: the estimate, before the question
    QTest::addColumn<qint64>("startsAt");       // UTC ns: the run, after it
    QTest::addColumn<qint64>("stopsAt");        // UTC ns
    QTest::addColumn<QString>("firstWritten");  // HHMMSS of the first frames published, in order
    QTest::addColumn<int>("written");  // frames published, rewritten ones too
    QTest::addColumn<int>("onDisk");
    QTest::addColumn<int>("planned");  // the run's count, from its start
    QTest::addColumn<int>("estimated");
    const QDate day(2024, 3, 15);
    QTest::newRow("UTC") << QByteArray("UTC") << day << 10 << 11 << UtcNs(day, 10, 0, 2)
                         << UtcNs(day, 10, 0, 2) << UtcNs(day, 10, 0, 16) << "100005 100010 100015"
                         << 3 << 3 << 719 << 719;
    // A stamp less than a second after the folders made for it is not part of the run.
    QTest::newRow("UTC, a stamp too close")
        << QByteArray("UTC") << day << 10 << 11 << UtcNs(day, 10, 0, 2) << UtcNs(day, 10, 0, 4, 500)
        << UtcNs(day, 10, 0, 16) << "100010 100015" << 2 << 2 << 718 << 719;
    // Seconds spent at the question are not skipped: the run starts when it starts.
    QTest::newRow("UTC, half a minute at the question")
        << QByteArray("UTC") << day << 10 << 11 << UtcNs(day, 10, 0, 2) << UtcNs(day, 10, 0, 31)
        << UtcNs(day, 10, 0, 46) << "100035 100040 100045" << 3 << 3 << 713 << 719;
    QTest::newRow("+05:45") << QByteArray("Asia/Kathmandu") << day << 10 << 11
                            << UtcNs(day, 4, 15, 2) << UtcNs(day, 4, 15, 2) << UtcNs(day, 4, 15, 16)
                            << "100005 100010 100015" << 3 << 3 << 719 << 719;
    // 02:00 CET is 03:00 CEST: the hour 02 is not on the clock that day.
    const QDate spring(2026, 3, 29);
    QTest::newRow("Berlin, spring forward")
        << QByteArray("Europe/Berlin") << spring << 1 << 4 << UtcNs(spring, 0, 59, 50)
        << UtcNs(spring, 0, 59, 50) << UtcNs(spring, 1, 0, 16)
        << "015955 030000 030005 030010 030015" << 5 << 5 << 721 << 721;
    const QDate newYork(2026, 3, 8);
    QTest::newRow("New York, spring forward")
        << QByteArray("America/New_York") << newYork << 1 << 4 << UtcNs(newYork, 6, 59, 50)
        << UtcNs(newYork, 6, 59, 50) << UtcNs(newYork, 7, 0, 16)
        << "015955 030000 030005 030010 030015" << 5 << 5 << 721 << 721;
    // 03:00 CEST is 02:00 CET: the hour 02 comes twice, its frames written in both passes, the
    // second replacing the first (rewritten, as after a step back); then 03:00 CET.
    const QDate autumn(2026, 10, 25);
    QTest::newRow("Berlin, fall back")
        << QByteArray("Europe/Berlin") << autumn << 2 << 4 << UtcNs(autumn, 0, 59, 50)
        << UtcNs(autumn, 0, 59, 50) << UtcNs(autumn, 2, 0, 6) << "025955 020000 020005 020010"
        << 1 + 720 + 2 << 720 + 2 << 1 + 720 + 720 << 1 + 720 + 720;
}

// A live run writes a stamp at each instant at which the zone's clock shows it, from the first
// one a second after its start; the folders of each next hour are there before the last frame
// of the hour before is published.
void tst_Live::liveStampsAreWhatTheLocalClockShows() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(int, startHour);
    QFETCH(int, endHour);
    QFETCH(qint64, estimatedAt);
    QFETCH(qint64, startsAt);
    QFETCH(qint64, stopsAt);
    QFETCH(QString, firstWritten);
    QFETCH(int, written);
    QFETCH(int, onDisk);
    QFETCH(int, planned);
    QFETCH(int, estimated);
    const ZoneForTest inZone(zone);
    RunSettings s;
    s.RunDate = date;
    s.StartHour = std::uint8_t(startHour);
    s.EndHour = std::uint8_t(endHour);
    s.IntervalSeconds = 5;
    FakeClock fake;
    fake.now = estimatedAt;
    const LiveClock live = fake.Clock();
    const std::int64_t estimateFrom = LiveStart(live);
    QCOMPARE(CountLiveFrames(s, 1, estimateFrom), estimated);

    fake.now = startsAt;
    RunOptions options = Options(m_dir->path());
    options.live = &live;
    options.liveFrom = estimateFrom;
    options.stopRequested = [&] { return fake.now >= stopsAt; };
    QStringList published;
    QList<QStringList> foldersAt;  // the hour folders there as each frame is published
    const QString dateFolder = m_dir->filePath(date.toString("yyMMdd"));
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        published << QString::fromLatin1(to).mid(6, 6);
        foldersAt << QDir(dateFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return ::renameat2(a, from, b, to, flags);
    };
    RecordingView view;
    const RunResult result = RunFrames(s, view, options);

    QVERIFY(result.stopped);
    QCOMPARE(published.mid(0, int(firstWritten.count(u' ')) + 1).join(u' '), firstWritten);
    QCOMPARE(published.size(), written);
    QCOMPARE(result.written + result.rewritten, written);
    // A name replaced by a later frame of the run is counted rewritten.
    QCOMPARE(result.rewritten, written - onDisk);
    QCOMPARE(result.skipped, 0);
    QCOMPARE(result.planned, planned);
    QCOMPARE(FilesUnder(m_dir->path()).size(), onDisk);
    for (int i = 0; i + 1 < published.size(); ++i) {
        const QString nextHour = date.toString("yyMMdd") + published[i + 1].left(2);
        QVERIFY2(foldersAt[i].contains(nextHour), qPrintable(published[i] + " before " + nextHour));
    }
}

// An hour folder removed while a live run records in it is made again, as at disk speed.
void tst_Live::liveRunMakesAVanishedFolderAgain() {
    RunSettings s = EightToTen();
    s.StartHour = 10;
    s.EndHour = 11;
    s.IntervalSeconds = 5;
    FakeClock fake;
    fake.now = LocalNs(s.RunDate, 10, 0, 2);
    const LiveClock live = fake.Clock();
    RunOptions options = Options(m_dir->path());
    options.live = &live;
    options.liveFrom = fake.now;
    options.stopRequested = [&] { return fake.now >= LocalNs(s.RunDate, 10, 0, 21); };
    const QString hour = m_dir->filePath("240315/24031510");
    int renames = 0;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        const int result = ::renameat2(a, from, b, to, flags);
        if (++renames == 2) QDir(hour).removeRecursively();
        return result;
    };
    RecordingView view;
    QCOMPARE(FailureOfRun(view, options, s), QString());
    QCOMPARE(FilesUnder(m_dir->path()),
             (QStringList{"240315/24031510/240315100015.bmp", "240315/24031510/240315100020.bmp"}));
}

// The real clock, at 1 s, for about 3 s, with a reader beside the run that looks at the hour
// folder all the time and is woken by every name that appears there: it never finds a frame's
// name before the whole frame is behind it, and each appears within half a second of its stamp.
void tst_Live::liveFramesAppearWholeAtTheirTime() {
    QDateTime now = QDateTime::currentDateTime();
    if (now.time().minute() == 59 && now.time().second() >= 55) {
        QThread::sleep(6);  // the three frames in one hour folder
        now = QDateTime::currentDateTime();
    }
    RunSettings s;
    s.RunDate = now.date();
    s.StartHour = std::uint8_t(now.time().hour());
    s.EndHour = std::uint8_t(s.StartHour + 1);
    s.IntervalSeconds = 1;
    const LiveClock live = SystemLiveClock();
    RunOptions options = Options(m_dir->path());
    OutputNames names(options.outputRoot(), s.RunDate);
    names.SetStamp({s.StartHour, 0, 0});
    const QString hour = QString::fromStdString(names.HourFolder());
    QVERIFY(QDir().mkpath(hour));
    options.live = &live;
    options.liveFrom = live.now();
    RecordingView view;
    options.stopRequested = StopAfterFrames(view, 3);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QVERIFY(inotify_add_watch(watch, qPrintable(hour), IN_CREATE | IN_MOVED_TO) >= 0);
    std::atomic<bool> done = false;
    QStringList problems;
    std::mutex lateMutex;
    QMap<QString, qint64> lateMs;
    std::thread reader([&] {
        QSet<QString> seen;
        alignas(inotify_event) char events[4096];
        while (!done) {
            for (ssize_t n = read(watch, events, sizeof events); n > 0;) {
                for (char* at = events; at < events + n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(at);
                    const QString name = QString::fromLatin1(event->name);
                    if ((event->mask & IN_CREATE) && name.endsWith(".bmp"))
                        problems << "created in place: " + name;
                    at += sizeof(inotify_event) + event->len;
                }
                n = read(watch, events, sizeof events);
            }
            for (const QString& name : QDir(hour).entryList({"*.bmp"}, QDir::Files)) {
                const qsizetype size = ReadAll(hour + '/' + name).size();
                if (size != kFrameBytes)
                    problems << QStringLiteral("%1 read as %2 bytes").arg(name).arg(size);
                if (seen.contains(name)) continue;
                seen.insert(name);
                const QDateTime stamp = QDateTime::fromString(name.left(12), "yyMMddHHmmss")
                                            .addYears(100 * ((s.RunDate.year() - 1900) / 100));
                std::lock_guard lock(lateMutex);
                lateMs[name] = stamp.msecsTo(QDateTime::currentDateTime());
            }
            QThread::usleep(500);
        }
    });
    const RunResult result = RunFrames(s, view, options);
    // Until the reader has looked at the last frame too.
    (void)QTest::qWaitFor(
        [&] {
            std::lock_guard lock(lateMutex);
            return lateMs.size() >= result.written;
        },
        5000);
    done = true;
    reader.join();
    close(watch);

    QVERIFY2(result.written == 3, qPrintable(Arrived(result, 3)));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    QCOMPARE(lateMs.size(), 3);
    for (auto it = lateMs.cbegin(); it != lateMs.cend(); ++it)
        QVERIFY2(it.value() >= 0 && it.value() < 500,
                 qPrintable(QStringLiteral("%1 %2 ms").arg(it.key()).arg(it.value())));
}

// The real clock in a zone whose offset puts 11:00 three seconds away, a live run at 1 s from
// 10:59:59, and beside it a watcher that follows new folders as recursive watchers do (a watch
// on each folder as it appears, nothing read back): it sees every frame renamed into place,
// the run's first in the folder it made and the first of the new hour among them. (A watch on
// a new folder takes the folders already in it too, as inotifywait -r does; no files are read.)
void tst_Live::recursiveWatcherSeesEveryFrameAcrossTheHour() {
    const qint64 utc = QDateTime::currentSecsSinceEpoch();
    qint64 offset = (10 * 3600 + 3597 - utc % 86400 + 86400) % 86400;
    if (offset > 14 * 3600) offset -= 86400;
    const qint64 east = std::abs(offset);
    const QByteArray zone = QStringLiteral("DFT%1%2:%3:%4")
                                .arg(QChar(offset >= 0 ? u'-' : u'+'))
                                .arg(east / 3600, 2, 10, QChar('0'))
                                .arg(east / 60 % 60, 2, 10, QChar('0'))
                                .arg(east % 60, 2, 10, QChar('0'))
                                .toLatin1();
    const ZoneForTest inZone(zone);
    const std::time_t now = std::time_t(utc);
    std::tm local{};
    localtime_r(&now, &local);
    QCOMPARE(local.tm_hour, 10);
    RunSettings s;
    s.RunDate = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    s.StartHour = 10;
    s.EndHour = 12;
    s.IntervalSeconds = 1;

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QMap<int, QString> folders;
    folders[inotify_add_watch(watch, qPrintable(m_dir->path()), IN_CREATE | IN_MOVED_TO)] =
        m_dir->path();
    std::atomic<bool> done = false;
    std::mutex seenMutex;
    QStringList seen;
    const auto seenCount = [&] {
        std::lock_guard lock(seenMutex);
        return seen.size();
    };
    std::thread reader([&] {
        alignas(inotify_event) char events[4096];
        while (!done) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = read(watch, events, sizeof events);
            for (char* at = events; n > 0 && at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString name = QString::fromLatin1(event->name);
                const QString path = folders.value(event->wd) + '/' + name;
                if ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR)) {
                    // The new folder and the folders already in it, as inotifywait -r does,
                    // after a moment, as a busy importer takes.
                    QThread::msleep(100);
                    QStringList tree{path};
                    QDirIterator below(path, QDir::Dirs | QDir::NoDotAndDotDot,
                                       QDirIterator::Subdirectories);
                    while (below.hasNext()) tree << below.next();
                    for (const QString& folder : tree)
                        folders[inotify_add_watch(watch, qPrintable(folder),
                                                  IN_CREATE | IN_MOVED_TO)] = folder;
                }
                if ((event->mask & IN_MOVED_TO) && name.endsWith(".bmp")) {
                    std::lock_guard lock(seenMutex);
                    seen << name.mid(6, 6);
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    });
    const LiveClock live = SystemLiveClock();
    RunOptions options = Options(m_dir->path());
    options.live = &live;
    options.liveFrom = live.now();
    RecordingView view;
    options.stopRequested = StopAfterFrames(view, 4);
    const RunResult result = RunFrames(s, view, options);
    // Until the watcher has read what it will: a missed frame never comes, and fails below.
    (void)QTest::qWaitFor([&] { return seenCount() >= result.written; }, 5000);
    done = true;
    reader.join();
    close(watch);

    QVERIFY2(result.written == 4, qPrintable(Arrived(result, 4)));
    QCOMPARE(result.skipped, 0);
    QCOMPARE(seen, (QStringList{"105959", "110000", "110001", "110002"}));
}

// A zone in which the real clock shows `shown` (seconds into the day) now.
QByteArray ZoneShowingNow(qint64 shown) {
    const qint64 utc = QDateTime::currentSecsSinceEpoch();
    qint64 offset = (shown - utc % 86400 + 86400) % 86400;
    if (offset > 14 * 3600) offset -= 86400;
    const qint64 east = std::abs(offset);
    return QStringLiteral("DFT%1%2:%3:%4")
        .arg(QChar(offset >= 0 ? u'-' : u'+'))
        .arg(east / 3600, 2, 10, QChar('0'))
        .arg(east / 60 % 60, 2, 10, QChar('0'))
        .arg(east % 60, 2, 10, QChar('0'))
        .toLatin1();
}

// The real clock in a zone where midnight is a few seconds away, a live run at 1 s into six
// folder levels (cam/%Y/%m/%d/%H/%M/%S), and beside it a watcher that adds a watch to each new
// folder 100 ms after it appears, without looking inside: it sees every frame renamed into place,
// those of the new day's new hour and minute folders among them.
void tst_Live::watcherOfEachNewFolderSeesADeepTreeAcrossMidnight() {
    // Time for the first frame's six folders, half a second apart, and for the new day's, one a
    // frame from eight frames ahead.
    const ZoneForTest inZone(ZoneShowingNow(86400 - 14));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    QCOMPARE(local.tm_hour, 23);
    RunSettings s;
    s.RunDate = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    s.StartHour = 0;
    s.EndHour = 24;
    s.IntervalSeconds = 1;
    QString problem;
    const NamePattern pattern =
        NamePattern::Parse("cam/%Y/%m/%d/%H/%M/%S", ".bmp", NameCharset::Portable, problem);

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    QMap<int, QString> folders;
    folders[inotify_add_watch(watch, qPrintable(m_dir->path()), IN_CREATE | IN_MOVED_TO)] = "";
    std::atomic<bool> done = false;
    std::mutex seenMutex;
    QStringList seen;
    const auto seenCount = [&] {
        std::lock_guard lock(seenMutex);
        return seen.size();
    };
    std::thread reader([&] {
        alignas(inotify_event) char events[4096];
        while (!done) {
            pollfd ready{watch, POLLIN, 0};
            if (poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = read(watch, events, sizeof events);
            for (char* at = events; n > 0 && at < events + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                const QString path = folders.value(event->wd) + '/' + event->name;
                if ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR)) {
                    QThread::msleep(100);
                    folders[inotify_add_watch(watch, qPrintable(m_dir->path() + path),
                                              IN_CREATE | IN_MOVED_TO)] = path;
                }
                if ((event->mask & IN_MOVED_TO) && path.endsWith(".bmp")) {
                    std::lock_guard lock(seenMutex);
                    seen << path.mid(5);  // after "/cam/"
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    });
    const LiveClock live = SystemLiveClock();
    RunOptions options = Options(m_dir->path());
    options.names = &pattern;
    options.days = 2;
    options.live = &live;
    options.liveFrom = live.now();
    RecordingView view;
    options.stopRequested = StopAfterFrames(view, 11);
    const RunResult result = RunFrames(s, view, options);
    (void)QTest::qWaitFor([&] { return seenCount() >= result.written; }, 5000);
    done = true;
    reader.join();
    close(watch);

    QVERIFY2(result.written == 11, qPrintable(Arrived(result, 11)));
    QCOMPARE(result.skipped, 0);
    QStringList files = FilesUnder(m_dir->path() + "/cam");
    QCOMPARE(files.size(), 11);
    QVERIFY2(files.first().contains("/23/59/") && files.last().contains("/00/00/"),
             qPrintable(files.join(' ')));
    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, files);
}

QTEST_MAIN(tst_Live)
#include "tst_live.moc"
