/*
 * Checks the frame schedule in two ways: CountFrames, which gives the number of frames, and
 * EnumerateFrameStamps, which calls an action for each stamp. Settings builds the input, Walk
 * collects the stamps into a vector, and Seconds flattens a stamp so that order and end points can
 * be compared as plain numbers. The tests hold the count and the walk to the same totals, and
 * check the pattern within a minute, the first and last stamps, and an action that throws.
 */
#include <QTest>
#include <stdexcept>
#include <vector>

#include "schedule.h"

namespace {

// Takes ints so that rows and loops can pass theirs directly. The casts narrow to eight bits, so
// values must stay within 0 to 255.
RunSettings Settings(int start, int end, int interval) {
    RunSettings s;
    s.StartHour = static_cast<std::uint8_t>(start);
    s.EndHour = static_cast<std::uint8_t>(end);
    s.IntervalSeconds = static_cast<std::uint8_t>(interval);
    return s;
}

std::vector<FrameStamp> Walk(const RunSettings& s) {
    std::vector<FrameStamp> stamps;
    EnumerateFrameStamps(s, [&](const FrameStamp& st) { stamps.push_back(st); });
    return stamps;
}

// Seconds since midnight: 06:59:56 gives 25196.
int Seconds(const FrameStamp& s) { return s.hour * 3600 + s.minute * 60 + s.second; }

}  // namespace

class tst_Schedule : public QObject {
    Q_OBJECT
private slots:
    void countMatchesWalkAndFormula_data();
    void countMatchesWalkAndFormula();
    void minutePattern_data();
    void minutePattern();
    void boundaries_data();
    void boundaries();
    void windowsLongestDayIsCountedAndWalked();
    void failingActionEndsWalk();
};

void tst_Schedule::countMatchesWalkAndFormula_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("perMinute");
    // Stamps in a minute for intervals 1 to 15, which is 60 / interval rounded up because second 0
    // counts too: at 7 s, 60 / 7 = 8.57 gives 9.
    const int perMinute[] = {60, 30, 20, 15, 12, 10, 9, 8, 7, 6, 6, 5, 5, 5, 4};
    for (int i = 1; i <= 15; ++i) QTest::addRow("%d s", i) << i << perMinute[i - 1];
}

// Every start < end pair: the count is the formula's. At the corner pairs the walk gives that
// many stamps too, moving forward and never leaving the day's ranges (every hour in between
// walks alike).
void tst_Schedule::countMatchesWalkAndFormula() {
    QFETCH(int, interval);
    QFETCH(int, perMinute);
    for (int start = 0; start <= 22; ++start) {
        for (int end = start + 1; end <= 23; ++end)
            QCOMPARE(CountFrames(Settings(start, end, interval)), (end - start) * 60 * perMinute);
    }
    // The first and last hours of the range, alone and paired with a neighbour, plus the full
    // span. Walking every pair at every interval would take far longer.
    const std::pair<int, int> corners[] = {{0, 1}, {0, 2}, {22, 23}, {21, 23}, {0, 23}};
    // Plain names, not a structured binding: clang before 16 cannot capture one in a lambda.
    for (const auto& corner : corners) {
        const int start = corner.first;
        const int end = corner.second;
        const RunSettings s = Settings(start, end, interval);
        int calls = 0;
        // Below any real stamp, so that 00:00:00, which is 0, still counts as a step forward.
        int previous = -1;
        bool inRange = true;
        bool forward = true;
        // The flags gather the outcome because a QVERIFY inside the lambda would return from the
        // lambda only, and the walk would go on.
        EnumerateFrameStamps(s, [&](const FrameStamp& st) {
            ++calls;
            inRange = inRange && st.hour >= start && st.hour < end && st.minute < 60 &&
                      st.second < 60 && st.second % interval == 0;
            // Strictly greater, so a repeated stamp fails as well as one that goes back.
            forward = forward && Seconds(st) > previous;
            previous = Seconds(st);
        });
        QVERIFY2(inRange && forward, qPrintable(QStringLiteral("%1-%2").arg(start).arg(end)));
        QCOMPARE(calls, CountFrames(s));
    }
}

void tst_Schedule::minutePattern_data() {
    QTest::addColumn<int>("interval");
    QTest::addColumn<QList<int>>("seconds");
    QTest::newRow("7 s") << 7 << QList<int>{0, 7, 14, 21, 28, 35, 42, 49, 56};
    QTest::newRow("13 s") << 13 << QList<int>{0, 13, 26, 39, 52};
    QTest::newRow("15 s") << 15 << QList<int>{0, 15, 30, 45};
}

// The seconds restart at 0 each minute: what lies beyond 60 is dropped, not carried.
void tst_Schedule::minutePattern() {
    QFETCH(int, interval);
    QFETCH(QList<int>, seconds);
    const std::vector<FrameStamp> stamps = Walk(Settings(0, 1, interval));
    for (int minute : {0, 1, 59}) {
        for (qsizetype k = 0; k < seconds.size(); ++k) {
            // The index assumes that every minute holds the same number of stamps. At 7 s, minute
            // 59 with k = 8 is 59 * 9 + 8 = 539, the last of the hour's 540. A remainder carried
            // into the next minute would shift the later minutes and show up here.
            const FrameStamp& st = stamps[static_cast<std::size_t>(minute * seconds.size() + k)];
            QCOMPARE(int(st.minute), minute);
            QCOMPARE(int(st.second), seconds[k]);
        }
    }
}

void tst_Schedule::boundaries_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("last");  // seconds of the day
    QTest::newRow("00-01 at 15 s") << 0 << 1 << 15 << 240 << (59 * 60 + 45);
    QTest::newRow("22-23 at 1 s") << 22 << 23 << 1 << 3600 << (22 * 3600 + 59 * 60 + 59);
    // Two hours of 60 minutes with 9 stamps each make 1080, and the last stamp is 06:59:56 because
    // the end hour is not walked.
    QTest::newRow("05-07 at 7 s") << 5 << 7 << 7 << 1080 << (6 * 3600 + 59 * 60 + 56);
}

void tst_Schedule::boundaries() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, interval);
    QFETCH(int, count);
    QFETCH(int, last);
    const std::vector<FrameStamp> stamps = Walk(Settings(start, end, interval));
    QCOMPARE(int(stamps.size()), count);
    QCOMPARE(Seconds(stamps.front()), start * 3600);
    QCOMPARE(Seconds(stamps[1]), start * 3600 + interval);
    QCOMPARE(Seconds(stamps.back()), last);
}

void tst_Schedule::windowsLongestDayIsCountedAndWalked() {
    // 23 hours of 3600 seconds make 82800 frames, more than a 16-bit count could hold.
    const RunSettings s = Settings(0, 23, 1);
    QCOMPARE(CountFrames(s), std::int32_t{82800});
    QCOMPARE(int(Walk(s).size()), 82800);
}

void tst_Schedule::failingActionEndsWalk() {
    int calls = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             EnumerateFrameStamps(Settings(0, 2, 1), [&](const FrameStamp&) {
                                 // The throw comes on the fifth of 7200 stamps. The exception must
                                 // reach the caller, and calls must stay at 5, which shows that
                                 // the action was not called again afterwards.
                                 if (++calls == 5) throw std::runtime_error("stop");
                             }));
    QCOMPARE(calls, 5);
}

QTEST_GUILESS_MAIN(tst_Schedule)
#include "tst_schedule.moc"
