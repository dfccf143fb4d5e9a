#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <limits>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <set>

#include "failure.h"
#include "font_faces.h"
#include "gaps.h"
#include "live_clocks.h"
#include "manifest.h"
#include "name_pattern.h"
#include "recording_view.h"
#include "run.h"
#include "test_support.h"

namespace {

constexpr qint64 kFrameBytes = 54 + 320 * 240 * 3;

RunSettings Hours(int start, int end, int interval = 15) {
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = std::uint8_t(start);
    s.EndHour = std::uint8_t(end);
    s.IntervalSeconds = std::uint8_t(interval);
    return s;
}

// "08:30-09:00;23:30-24:00" as spans.
std::vector<OffSpan> Spans(const QString& text) {
    std::vector<OffSpan> spans;
    for (const QString& span : text.split(u';', Qt::SkipEmptyParts)) {
        const auto seconds = [](const QString& hm) {
            return hm.left(2).toInt() * 3600 + hm.mid(3, 2).toInt() * 60;
        };
        spans.push_back({seconds(span.left(5)), seconds(span.mid(6, 5))});
    }
    return spans;
}

// The paths of the schedule's stamps of one day, in order.
QStringList SchedulePaths(const RunSettings& s) {
    QStringList paths;
    EnumerateFrameStamps(s, [&](const FrameStamp& stamp) {
        const QString time = QStringLiteral("%1%2%3")
                                 .arg(stamp.hour, 2, 10, QChar('0'))
                                 .arg(stamp.minute, 2, 10, QChar('0'))
                                 .arg(stamp.second, 2, 10, QChar('0'));
        const QString date = s.RunDate.toString("yyMMdd");
        paths << date + '/' + date + time.left(2) + '/' + date + time + ".bmp";
    });
    return paths;
}

struct ManifestRow {
    QString path, stamp = {}, bytes = {}, status = {};
};

// A manifest's rows after its header; each line must end in CRLF.
QList<ManifestRow> RowsOf(const QByteArray& csv) {
    QList<ManifestRow> rows;
    const QList<QByteArray> lines = csv.split('\n');
    if (lines.isEmpty() || lines.first() != "path,stamp,bytes,status\r") return {{"no header"}};
    for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
        if (!line.endsWith('\r')) return {{"line without CR"}};
        const QStringList fields = QString::fromUtf8(line.chopped(1)).split(u',');
        if (fields.size() != 4) return {{"not four fields"}};
        rows.append({fields[0], fields[1], fields[2], fields[3]});
    }
    if (!lines.last().isEmpty()) return {{"last line not ended"}};
    return rows;
}

QStringList WrittenPaths(const QList<ManifestRow>& rows) {
    QStringList paths;
    for (const ManifestRow& row : rows)
        if (row.status == "written") paths << row.path;
    return paths;
}

// A manifest in a file of the test's folder, with a steady clock the test moves.
struct ManifestFixture {
    explicit ManifestFixture(const QString& path)
        : path(path), file(std::fopen(qPrintable(path), "w")), manifest(file, path, [this] {
              return steadyMs;
          }) {}
    ~ManifestFixture() { std::fclose(file); }
    QList<ManifestRow> Rows() const { return RowsOf(ReadAll(path)); }

    QString path;
    FILE* file;
    std::int64_t steadyMs = 0;
    Manifest manifest;
};

}  // namespace

class tst_Archive : public QObject {
    Q_OBJECT
private slots:
    void init();
    void gapsLeaveOutTheSameFramesAtDiskSpeedAndLive_data();
    void gapsLeaveOutTheSameFramesAtDiskSpeedAndLive();
    void manifestListsExactlyTheFramesThere_data();
    void manifestListsExactlyTheFramesThere();
    void manifestRowsAsTheyStand();
    void liveManifestWestOfUtc();
    void manifestReachesTheFileWithinASecond();
    void manifestThatCannotBeWrittenEndsInAWholeRow();
    void manifestFailureAfterAFrameFailureIsReportedToo();
    void manifestRowsFollowTheDisk_data();
    void manifestRowsFollowTheDisk();
    void fileTimesAreTheStamps_data();
    void fileTimesAreTheStamps();
    void instantsOverTheWholeCalendar_data();
    void instantsOverTheWholeCalendar();

private:
    RunOptions Options(const QString& root) const { return TestRunOptions(root); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_Archive::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_Archive::gapsLeaveOutTheSameFramesAtDiskSpeedAndLive_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("off");
    QTest::addColumn<int>("drop");
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("lowest");  // frames written, at least and at most
    QTest::addColumn<int>("highest");
    QTest::addColumn<QStringList>("present");  // HHMMSS
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("no gaps") << 8 << 10 << "" << 0 << 0 << 480 << 480
                             << QStringList{"080000", "095945"} << QStringList{};
    QTest::newRow("half an hour off, its end excluded")
        << 8 << 10 << "08:30-09:00" << 0 << 0 << 360 << 360 << QStringList{"082945", "090000"}
        << QStringList{"083000", "085945"};
    QTest::newRow("two spans, one to midnight")
        << 22 << 24 << "22:00-22:15;23:30-24:00" << 0 << 0 << 300 << 300
        << QStringList{"221500", "232945"} << QStringList{"220000", "221445", "233000", "235945"};
    QTest::newRow("overlapping spans") << 8 << 10 << "08:00-08:45;08:30-09:00" << 0 << 0 << 240
                                       << 240 << QStringList{"090000"} << QStringList{"084459"};
    QTest::newRow("1 % dropped") << 8 << 10 << "" << 1 << 42 << 470 << 479 << QStringList{}
                                 << QStringList{};
    QTest::newRow("off and a third dropped")
        << 8 << 10 << "08:00-09:00" << 33 << 7 << 130 << 190 << QStringList{}
        << QStringList{"080000", "085945"};
    QTest::newRow("all dropped") << 8 << 10 << "" << 100 << 1 << 0 << 0 << QStringList{}
                                 << QStringList{"080000"};
}

// Spans off and frames dropped leave the same names out of a run at disk speed and of a live
// run through the same hours on a clock that runs on its own; both count what they write, the
// estimate too, and the live run waits through a gap, skipping nothing.
void tst_Archive::gapsLeaveOutTheSameFramesAtDiskSpeedAndLive() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, off);
    QFETCH(int, drop);
    QFETCH(int, seed);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    const RunSettings s = Hours(start, end);
    FrameGaps gaps;
    gaps.off = Spans(off);
    gaps.dropPercent = drop;
    gaps.seed = std::uint32_t(seed);

    RunOptions disk = Options(m_dir->filePath("disk"));
    disk.gaps = gaps;
    RecordingView diskView;
    const RunResult atDiskSpeed = RunFrames(s, diskView, disk);
    const QStringList written = FilesUnder(m_dir->filePath("disk"));
    QVERIFY2(written.size() >= lowest && written.size() <= highest,
             qPrintable(QString::number(written.size())));
    QCOMPARE(atDiskSpeed.written, written.size());
    QCOMPARE(CountRunFrames(s, disk), written.size());
    QCOMPARE(diskView.calls.filter("max").join(u','),
             QStringLiteral("max %1").arg(written.size()));
    QCOMPARE(diskView.steps, written.size());
    const QString hourOf = s.RunDate.toString("yyMMdd");
    for (const QString& time : present)
        QVERIFY2(written.contains(hourOf + '/' + hourOf + time.left(2) + '/' + hourOf + time +
                                  ".bmp"),
                 qPrintable(time));
    for (const QString& time : absent)
        QVERIFY2(!written.join(u' ').contains(hourOf + time), qPrintable(time));
    if (drop > 0 && drop < 100) {
        // Another seed, other frames.
        FrameGaps other = gaps;
        other.seed = gaps.seed + 1;
        RunOptions otherOptions = disk;
        otherOptions.gaps = other;
        bool differs = false;
        EnumerateFrameStamps(s, [&](const FrameStamp& stamp) {
            differs |= other.FateOf(s.RunDate, stamp) != gaps.FateOf(s.RunDate, stamp);
        });
        QVERIFY(differs);
        // Over a whole day at 1 s, the share dropped is the one asked, within five standard
        // deviations of the binomial count.
        const RunSettings day = Hours(0, 24, 1);
        FrameGaps drops = gaps;
        drops.off.clear();
        double stamps = 0, dropped = 0;
        EnumerateFrameStamps(day, [&](const FrameStamp& stamp) {
            ++stamps;
            dropped += drops.FateOf(day.RunDate, stamp) == StampFate::Dropped;
        });
        const double p = drop / 100.0;
        QVERIFY2(std::abs(dropped - stamps * p) <= 5 * std::sqrt(stamps * p * (1 - p)),
                 qPrintable(QStringLiteral("%1 of %2 dropped").arg(dropped).arg(stamps)));
    }

    FakeClock fake;
    fake.now = LocalNs(s.RunDate, start, 0, 0) - 5 * kNs;
    const LiveClock clock = fake.Clock();
    RunOptions live = Options(m_dir->filePath("live"));
    live.gaps = gaps;
    live.live = &clock;
    live.liveFrom = fake.now;
    QCOMPARE(CountLiveFrames(s, 1, LiveStart(clock), gaps), written.size());
    RecordingView liveView;
    const RunResult recorded = RunFrames(s, liveView, live);
    QCOMPARE(FilesUnder(m_dir->filePath("live")), written);
    QCOMPARE(recorded.planned, written.size());
    QCOMPARE(recorded.written, written.size());
    QCOMPARE(recorded.skipped, 0);
    QVERIFY(!recorded.stopped);
}

void tst_Archive::manifestListsExactlyTheFramesThere_data() {
    QTest::addColumn<QString>("ending");
    QTest::addColumn<int>("n");  // frames written before it ends
    QTest::newRow("stopped") << "stop" << 25;
    QTest::newRow("a fresh frame's write fails") << "fail" << 25;
    // Replaced frames synced together: those before the failure reach their names first.
    QTest::newRow("a replacing frame's write fails") << "fail replacing" << 45;
    QTest::newRow("a replacing frame's rename fails") << "fail rename" << 45;
    // Those synced in the same batch after it are taken from their names again.
    QTest::newRow("a fresh frame's sync fails") << "fail sync" << 25;
    QTest::newRow("live, stopped") << "live stop" << 12;
}

// However a run ends, its manifest lists, in the schedule's order from its start, what became of
// each stamp up to where it ended: `written` for exactly the frames this run put in place.
void tst_Archive::manifestListsExactlyTheFramesThere() {
    QFETCH(QString, ending);
    QFETCH(int, n);
    const RunSettings s = Hours(8, 9);
    const QString root = m_dir->filePath("tree");
    const bool replacing = ending.endsWith("replacing") || ending.endsWith("rename");
    if (replacing) {
        RunSettings deeper = s;
        deeper.ColourDepth = ColourDepthChoice::Bits32;
        RecordingView view;
        RunFrames(deeper, view, Options(root));
    }
    ManifestFixture fixture(m_dir->filePath("manifest.csv"));
    RunOptions options = Options(root);
    options.gaps.off = Spans("08:02-08:04");
    options.gaps.dropPercent = 10;
    options.gaps.seed = 3;
    options.manifest = &fixture.manifest;
    RecordingView view;
    int writes = 0;
    std::atomic<ino_t> unsynced = 0;  // the file whose sync fails, by the writes
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (++writes == n + 1) {
            struct stat info;
            if (ending == "fail sync" && ::fstat(fd, &info) == 0) unsynced = info.st_ino;
            if (ending == "fail" || ending == "fail replacing") {
                errno = EIO;
                return -1;
            }
        }
        return ::writev(fd, parts, count);
    };
    int renames = 0;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        if (ending == "fail rename" && ++renames == n + 1) {
            errno = EIO;
            return -1;
        }
        return ::renameat2(a, from, b, to, flags);
    };
    // Several syncs are in flight at once, in any order: the frame's own fails.
    options.fileCalls.fdatasync = [&](int fd) {
        struct stat info;
        if (unsynced != 0 && ::fstat(fd, &info) == 0 && info.st_ino == unsynced) {
            errno = EIO;
            return -1;
        }
        return ::fdatasync(fd);
    };
    FakeClock fake;
    fake.now = LocalNs(s.RunDate, 8, 0, 0) - 5 * kNs;
    const LiveClock clock = fake.Clock();
    if (ending.startsWith("live")) {
        options.live = &clock;
        options.liveFrom = fake.now;
    }
    if (ending.endsWith("stop")) options.stopRequested = [&] { return view.steps >= n; };
    QString failure;
    try {
        RunFrames(s, view, options);
    } catch (const Failure& f) {
        failure = f.Text();
    }
    QCOMPARE(failure.isEmpty(), ending.endsWith("stop"));

    const QList<ManifestRow> rows = fixture.Rows();
    const QStringList written = WrittenPaths(rows);
    QCOMPARE(written.size(), n);
    QStringList renewed;  // the frames of this run, by their depth
    for (const QString& f : FilesUnder(root))
        if (QFileInfo(root + '/' + f).size() == kFrameBytes) renewed << f;
    QCOMPARE(renewed, written);
    if (replacing) QCOMPARE(FilesUnder(root).size(), 240);
    const QStringList schedule = SchedulePaths(s);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].path, schedule[i]);
        const int second = 8 * 3600 + i / 4 * 60 + i % 4 * 15;
        const FrameStamp stamp{8, std::uint8_t(second / 60 % 60), std::uint8_t(second % 60)};
        const StampFate fate = options.gaps.FateOf(s.RunDate, stamp);
        const char* name = fate == StampFate::Off ? "off" : fate == StampFate::Dropped ? "dropped"
                                                                                        : "written";
        QCOMPARE(rows[i].status, QString::fromLatin1(name));
    }
    QVERIFY(rows.size() > 16);  // past the span off
}

// The rows as a reader parses them: the header, CRLF, the path from the output folder, the stamp
// in ISO 8601 (with the zone's offset when live), the bytes of what was written.
void tst_Archive::manifestRowsAsTheyStand() {
    const RunSettings s = Hours(8, 9);
    {
        ManifestFixture fixture(m_dir->filePath("disk.csv"));
        RunOptions options = Options(m_dir->filePath("disk"));
        options.gaps.off = Spans("08:01-08:02");
        options.manifest = &fixture.manifest;
        RecordingView view;
        options.stopRequested = [&] { return view.steps >= 5; };
        RunFrames(s, view, options);
        QCOMPARE(ReadAll(fixture.path),
                 QByteArray("path,stamp,bytes,status\r\n"
                            "240315/24031508/240315080000.bmp,2024-03-15T08:00:00,230454,written\r\n"
                            "240315/24031508/240315080015.bmp,2024-03-15T08:00:15,230454,written\r\n"
                            "240315/24031508/240315080030.bmp,2024-03-15T08:00:30,230454,written\r\n"
                            "240315/24031508/240315080045.bmp,2024-03-15T08:00:45,230454,written\r\n"
                            "240315/24031508/240315080100.bmp,2024-03-15T08:01:00,0,off\r\n"
                            "240315/24031508/240315080115.bmp,2024-03-15T08:01:15,0,off\r\n"
                            "240315/24031508/240315080130.bmp,2024-03-15T08:01:30,0,off\r\n"
                            "240315/24031508/240315080145.bmp,2024-03-15T08:01:45,0,off\r\n"
                            "240315/24031508/240315080200.bmp,2024-03-15T08:02:00,230454,written\r\n"));
    }
    // Kathmandu, at 5 s; the clock jumps 12 s after the second frame: two stamps skipped.
    const ZoneForTest inZone("Asia/Kathmandu");
    ManifestFixture fixture(m_dir->filePath("live.csv"));
    RunOptions options = Options(m_dir->filePath("live"));
    options.manifest = &fixture.manifest;
    RunSettings live = s;
    live.IntervalSeconds = 5;
    FakeClock fake;
    fake.now = UtcNs(s.RunDate, 2, 14, 58);  // 07:59:58 +05:45
    const LiveClock clock = fake.Clock();
    options.live = &clock;
    options.liveFrom = fake.now;
    int renames = 0;
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        if (++renames == 2) fake.onSleep = [&] { fake.now += 12 * kNs; };
        return ::renameat2(a, from, b, to, flags);
    };
    RecordingView view;
    options.stopRequested = [&] { return view.steps >= 3; };
    RunFrames(live, view, options);
    QCOMPARE(ReadAll(fixture.path),
             QByteArray("path,stamp,bytes,status\r\n"
                        "240315/24031508/240315080000.bmp,2024-03-15T08:00:00+05:45,230454,written\r\n"
                        "240315/24031508/240315080005.bmp,2024-03-15T08:00:05+05:45,230454,written\r\n"
                        "240315/24031508/240315080010.bmp,2024-03-15T08:00:10+05:45,0,skipped\r\n"
                        "240315/24031508/240315080015.bmp,2024-03-15T08:00:15+05:45,0,skipped\r\n"
                        "240315/24031508/240315080020.bmp,2024-03-15T08:00:20+05:45,230454,written\r\n"));
}

// West of UTC, by a zone's half hour: the offset's sign and its minutes as the clock has them.
void tst_Archive::liveManifestWestOfUtc() {
    const ZoneForTest inZone("Pacific/Marquesas");  // -09:30
    const RunSettings s = Hours(8, 9);
    ManifestFixture fixture(m_dir->filePath("west.csv"));
    RunOptions options = Options(m_dir->filePath("west"));
    options.manifest = &fixture.manifest;
    FakeClock fake;
    fake.now = UtcNs(s.RunDate, 17, 29, 58);  // 07:59:58 -09:30
    const LiveClock clock = fake.Clock();
    options.live = &clock;
    options.liveFrom = fake.now;
    RecordingView view;
    options.stopRequested = [&] { return view.steps >= 2; };
    RunFrames(s, view, options);
    QCOMPARE(ReadAll(fixture.path),
             QByteArray("path,stamp,bytes,status\r\n"
                        "240315/24031508/240315080000.bmp,2024-03-15T08:00:00-09:30,230454,written\r\n"
                        "240315/24031508/240315080015.bmp,2024-03-15T08:00:15-09:30,230454,written\r\n"));
}

// A second after the rows of a run at disk speed were made, they are in the file, not only in a
// buffer: a reader following the manifest sees the run go.
void tst_Archive::manifestReachesTheFileWithinASecond() {
    const RunSettings s = Hours(8, 9);
    ManifestFixture fixture(m_dir->filePath("manifest.csv"));
    RunOptions options = Options(m_dir->filePath("tree"));
    options.manifest = &fixture.manifest;
    QList<int> rowsSeen;  // at each frame's write: the frames listed in the file
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
        rowsSeen << int(WrittenPaths(fixture.Rows()).size());
        fixture.steadyMs += 400;  // each frame takes 0.4 s
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    options.stopRequested = [&] { return view.steps >= 8; };
    RunFrames(s, view, options);
    // Flushed after frames 3 (1.2 s) and 6 (2.4 s), and at the end.
    QCOMPARE(rowsSeen, (QList<int>{0, 0, 0, 3, 3, 3, 6, 6}));
    QCOMPARE(WrittenPaths(fixture.Rows()).size(), 8);
}

// A manifest whose file cannot take a flush (its disk full, here its size limit) is left ending
// in the last whole row it took, and the failure names it.
void tst_Archive::manifestThatCannotBeWrittenEndsInAWholeRow() {
    const QString path = m_dir->filePath("manifest.csv");
    FILE* file = std::fopen(qPrintable(path), "w");
    QVERIFY(file != nullptr);
    std::int64_t ms = 0;
    Manifest manifest(file, path, [&] { return ms; });
    const auto rows = [&](int from, int count) {
        for (int i = from; i < from + count; ++i)
            manifest.Row(QStringLiteral("240315/24031508/2403150800%1.bmp")
                             .arg(i, 2, 10, QChar('0'))
                             .toStdString(),
                         "2024-03-15T08:00:00", 230454, StampFate::Written);
    };
    rows(0, 2);
    manifest.Flush();
    const QByteArray whole = ReadAll(path);
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = rlim_t(whole.size() + 100);  // room for one row more and part of the next
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &low), 0);
    rows(2, 3);
    QString failure;
    try {
        manifest.Flush();
    } catch (const Failure& f) {
        failure = f.Text();
    }
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, previous);
    std::fclose(file);
    QCOMPARE(failure, QStringLiteral("cannot write the manifest '%1'").arg(path));
    QCOMPARE(ReadAll(path), whole);
}

namespace {

// A stream that takes `room` bytes, then fails as a full disk does.
FILE* FillingStream(std::size_t& room) {
    cookie_io_functions_t io{};
    io.write = [](void* cookie, const char*, size_t size) -> ssize_t {
        std::size_t& left = *static_cast<std::size_t*>(cookie);
        if (left == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t taken = std::min(left, size);
        left -= taken;
        return ssize_t(taken);
    };
    return fopencookie(&room, "w", io);
}

}  // namespace

// A frame fails, then so does the manifest as the run ends: both are reported, the frame's
// first.
void tst_Archive::manifestFailureAfterAFrameFailureIsReportedToo() {
    std::size_t room = 2000;
    FILE* stream = FillingStream(room);
    QVERIFY(stream != nullptr);
    Manifest manifest(stream, QStringLiteral("m.csv"), [] { return 0; });
    RunOptions options = Options(m_dir->filePath("tree"));
    options.manifest = &manifest;
    int writes = 0;
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) -> ssize_t {
        if (++writes == 100) {
            errno = EIO;
            return -1;
        }
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    QStringList reported;
    try {
        RunFrames(Hours(8, 9), view, options);
    } catch (const Failure& failure) {
        for (const Failure* f = &failure; f != nullptr; f = f->Also()) reported << f->Text();
    }
    std::fclose(stream);
    QCOMPARE(reported, (QStringList{QStringLiteral("ストリームへの書き込みエラー"),
                                    QStringLiteral("cannot write the manifest 'm.csv'")}));
}

void tst_Archive::manifestRowsFollowTheDisk_data() {
    QTest::addColumn<bool>("rerun");
    QTest::addColumn<int>("format");
    QTest::newRow("fresh") << false << int(FrameFileFormat::Bmp);
    QTest::newRow("rerun") << true << int(FrameFileFormat::Bmp);
    QTest::newRow("fresh, encoded") << false << int(FrameFileFormat::Jpeg);
}

// A `written` row reaches the manifest's file only once its frame is on the disk: its data
// synced, then its folder, so that a power cut can take no frame the manifest lists.
void tst_Archive::manifestRowsFollowTheDisk() {
    QFETCH(bool, rerun);
    QFETCH(int, format);
    const RunSettings s = Hours(8, 9);
    const QString root = m_dir->filePath("tree");
    RunOptions options = Options(root);
    options.fileFormat = FrameFileFormat(format);
    if (rerun) {
        RecordingView view;
        RunFrames(s, view, options);
    }
    ManifestFixture fixture(m_dir->filePath("manifest.csv"));
    options.manifest = &fixture.manifest;
    std::set<ino_t> synced, durable;  // by their data, and with their folder too
    QStringList ahead;                // rows found in the file before their frame was durable
    const auto check = [&] {
        const QList<QByteArray> lines = ReadAll(fixture.path).split('\n');
        for (const QByteArray& line : lines.mid(1, lines.size() - 2)) {
            const QList<QByteArray> fields = line.chopped(1).split(',');
            struct stat info;
            if (fields.size() == 4 && fields[3] == "written" &&
                (::stat(qPrintable(root + '/' + fields[0]), &info) != 0 ||
                 !durable.count(info.st_ino)))
                ahead << QString::fromUtf8(fields[0]);
        }
    };
    std::mutex syncs;  // several are in flight at once
    options.fileCalls.fdatasync = [&](int fd) {
        const int result = ::fdatasync(fd);
        struct stat info;
        std::lock_guard lock(syncs);
        if (result == 0 && ::fstat(fd, &info) == 0) synced.insert(info.st_ino);
        return result;
    };
    options.fileCalls.fsync = [&](int fd) {
        const int result = ::fsync(fd);
        std::lock_guard lock(syncs);
        durable.insert(synced.begin(), synced.end());
        return result;
    };
    options.fileCalls.writev = [&](int fd, const iovec* parts, int count) {
        check();
        fixture.steadyMs += 300;
        return ::writev(fd, parts, count);
    };
    RecordingView view;
    RunFrames(s, view, options);
    check();
    QCOMPARE(ahead, QStringList());
    QCOMPARE(WrittenPaths(fixture.Rows()).size(), 240);
}

void tst_Archive::fileTimesAreTheStamps_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<qint64>("liveFrom");  // UTC ns; 0: at disk speed
    QTest::addColumn<QStringList>("times");  // "HHMMSS=<UTC time>"
    const QDate day(2024, 3, 15);
    QTest::newRow("UTC") << QByteArray("UTC") << day << 8 << 9 << qint64(0)
                         << QStringList{"080000=08:00:00", "085945=08:59:45"};
    QTest::newRow("+05:45") << QByteArray("Asia/Kathmandu") << day << 10 << 11 << qint64(0)
                            << QStringList{"100000=04:15:00", "105945=05:14:45"};
    // 02:00 CET is 03:00 CEST: the hour the clocks skip takes the second before the change, each
    // frame its offset into the hour in 3601ths of it.
    const QDate spring(2026, 3, 29);
    QTest::newRow("Berlin, spring forward")
        << QByteArray("Europe/Berlin") << spring << 1 << 4 << qint64(0)
        << QStringList{"015955=00:59:55",           "020000=00:59:59.000277700",
                       "023000=00:59:59.500138850", "025955=00:59:59.998611496",
                       "030000=01:00:00",           "035945=01:59:45"};
    // The hour 02 comes twice: at disk speed its first pass dates it.
    const QDate autumn(2026, 10, 25);
    QTest::newRow("Berlin, fall back") << QByteArray("Europe/Berlin") << autumn << 2 << 4
                                       << qint64(0)
                                       << QStringList{"020000=00:00:00", "030000=02:00:00"};
    // Live, each frame dated by the instant it was recorded for: the second pass.
    QTest::newRow("Berlin, fall back, live")
        << QByteArray("Europe/Berlin") << autumn << 2 << 4 << UtcNs(autumn, 0, 59, 50)
        << QStringList{"025955=00:59:55", "020000=01:00:00", "020005=01:00:05"};
}

// With file times at the stamps, each frame's modification and access time is its stamp in local
// time, set before the frame reaches its name.
void tst_Archive::fileTimesAreTheStamps() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(qint64, liveFrom);
    QFETCH(QStringList, times);
    const ZoneForTest inZone(zone);
    RunSettings s = Hours(start, end, 5);
    s.RunDate = date;
    RunOptions options = Options(m_dir->path());
    options.fileTimes = FileTimes::Stamp;
    FakeClock fake;
    fake.now = liveFrom;
    const LiveClock clock = fake.Clock();
    if (liveFrom != 0) {
        options.live = &clock;
        options.liveFrom = liveFrom;
        options.stopRequested = [&] { return fake.now >= liveFrom + 16 * kNs; };
    }
    QStringList unstamped;  // frames whose name appeared before their time was set
    options.fileCalls.renameat2 = [&](int a, const char* from, int b, const char* to,
                                      unsigned flags) {
        struct stat info;
        if (fstatat(a, from, &info, 0) == 0 && info.st_mtim.tv_sec > 2'000'000'000)
            unstamped << QString::fromLatin1(to);
        return ::renameat2(a, from, b, to, flags);
    };
    RecordingView view;
    RunFrames(s, view, options);
    QVERIFY2(unstamped.isEmpty(), qPrintable(unstamped.join(u' ')));
    const QString code = date.toString("yyMMdd");
    for (const QString& time : times) {
        const QString name = time.left(6);
        const QString path = m_dir->filePath(code + '/' + code + name.left(2) + '/' + code + name +
                                             ".bmp");
        struct stat info;
        QVERIFY2(stat(qPrintable(path), &info) == 0, qPrintable(path));
        const QDateTime expected(date, QTime::fromString(time.mid(7, 8), "HH:mm:ss"), Qt::UTC);
        QCOMPARE(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC).toString(Qt::ISODate),
                 expected.toString(Qt::ISODate));
        QCOMPARE(info.st_mtim.tv_nsec, time.size() > 15 ? time.mid(16).toLong() : 0L);
        QCOMPARE(info.st_atim.tv_sec, info.st_mtim.tv_sec);
    }
    if (liveFrom != 0) return;
    // At disk speed every frame has an instant of its own, in the order of the names.
    std::int64_t last = std::numeric_limits<std::int64_t>::min();
    for (const QString& f : FilesUnder(m_dir->path())) {
        struct stat info;
        QVERIFY(stat(qPrintable(m_dir->filePath(f)), &info) == 0);
        const std::int64_t at = std::int64_t(info.st_mtim.tv_sec) * kNs + info.st_mtim.tv_nsec;
        QVERIFY2(at > last, qPrintable(f));
        last = at;
    }
}

void tst_Archive::instantsOverTheWholeCalendar_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("name");   // the hour's first frame, named "%H%M%S-%s"
    QTest::addColumn<qint64>("seconds");  // its file time
    QTest::addColumn<qint64>("nanos");
    QTest::addColumn<QString>("tIME");  // UTC
    QTest::newRow("the first date") << QByteArray("UTC0") << QDate(100, 1, 1) << 0
                                    << "000000--59011459200.png" << qint64(-59011459200LL)
                                    << qint64(0) << "0100-01-01T00:00:00";
    QTest::newRow("the last date") << QByteArray("UTC0") << QDate(9999, 12, 31) << 23
                                   << "230000-253402297200.png" << qint64(253402297200LL)
                                   << qint64(0) << "9999-12-31T23:00:00";
    QTest::newRow("the day before 64-bit nanoseconds begin")
        << QByteArray("UTC0") << QDate(1677, 9, 20) << 12 << "120000--9223416000.png"
        << qint64(-9223416000LL) << qint64(0) << "1677-09-20T12:00:00";
    QTest::newRow("the day after they end")
        << QByteArray("UTC0") << QDate(2262, 4, 12) << 0 << "000000-9223372800.png"
        << qint64(9223372800LL) << qint64(0) << "2262-04-12T00:00:00";
    // The rule of the zone's last year goes on: summer time in 9999 too, and its spring gap
    // dated in the second before the change as in any year.
    QTest::newRow("summer of the last year")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << QDate(9999, 7, 1) << 12
        << "120000-253386439200.png" << qint64(253386439200LL) << qint64(0)
        << "9999-07-01T10:00:00";
    QTest::newRow("the spring gap of the last year")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << QDate(9999, 3, 28) << 2
        << "020000-253378198799.png" << qint64(253378198799LL) << qint64(277700)
        << "9999-03-28T00:59:59";
}

// A stamp's instant held whole wherever the run keeps it: its %s name, its file time and its
// PNG's tIME right at both ends of the dates a run takes, and past where 64-bit nanoseconds end.
void tst_Archive::instantsOverTheWholeCalendar() {
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(int, hour);
    QFETCH(QString, name);
    QFETCH(qint64, seconds);
    QFETCH(qint64, nanos);
    QFETCH(QString, tIME);
    const ZoneForTest inZone(zone);
    RunSettings s = Hours(hour, hour + 1, 15);
    s.RunDate = date;
    QString problem;
    const NamePattern pattern =
        NamePattern::Parse("%H%M%S-%s", ".png", NameCharset::Portable, problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    RunOptions options = Options(m_dir->path());
    options.names = &pattern;
    options.fileFormat = FrameFileFormat::Png;
    options.fileTimes = FileTimes::Stamp;
    // The times as the run asks for them, whatever range the test's file system keeps.
    std::vector<FileTime> asked;
    options.fileCalls.futimens = [&](int fd, const FileTime times[2]) {
        asked.push_back(times[1]);
        return ::futimens(fd, times);
    };
    RecordingView view;
    RunFrames(s, view, options);
    const QStringList files = FilesUnder(m_dir->path());
    QCOMPARE(files.size(), 240);
    QCOMPARE(files.first(), name);
    QVERIFY(!asked.empty());
    QCOMPARE(qint64(asked.front().tv_sec), seconds);
    QCOMPARE(qint64(asked.front().tv_nsec), nanos);
    QCOMPARE(PngTime(ReadAll(m_dir->filePath(name))), tIME);
}

QTEST_MAIN(tst_Archive)
#include "tst_archive.moc"
