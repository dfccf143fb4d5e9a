/*
 * Runs ConfirmRun against scripted boxes and a fake disk query, so that each way out of the flow
 * is reached without a display or a full disk. The path under test is fixed: hour check, frame
 * count, disk query, then one box, whose choice depends on the free space. Each test counts
 * queries or reads the recorded boxes to prove where the flow stopped. Figures passed in and out
 * are in KB, and the separator argument is the decimal sign used in the summary.
 */
#include <QTest>

#include "confirm.h"
#include "failure.h"

namespace {

// Writes down each box as "kind|caption|text" and answers the question as scripted.
class RecordingBoxes : public EstimateBoxes {
public:
    // Kept in call order, so comparing the whole list also proves that no further box came up.
    QStringList shown;
    RunOutcome answer = RunOutcome::GoAhead;

    // The hour box has no caption, which leaves the middle field empty: "hour||text".
    void ShowHourBox(const QString& text) override { shown << "hour||" + text; }
    void ShowRefusal(const QString& caption, const QString& summary) override {
        shown << "refusal|" + caption + "|" + summary;
    }
    // The one box that returns something; a refusal leaves the caller nothing to choose.
    RunOutcome AskConfirmation(const QString& caption, const QString& summary) override {
        shown << "confirm|" + caption + "|" + summary;
        return answer;
    }
};

// Sets only the hours and the interval. Size and depth stay at their defaults, which the expected
// summaries show to be 320 X 240 and 24 bits.
RunSettings Hours(int start, int end, int interval = 15) {
    RunSettings s;
    s.StartHour = std::uint8_t(start);
    s.EndHour = std::uint8_t(end);
    s.IntervalSeconds = std::uint8_t(interval);
    return s;
}

// One hour at 15 s is 240 frames. A frame is 230400 + 54 bytes, rounded up to 226 KB; 240 * 226 =
// 54240 KB, which is cut to 52MB. The text stops before the free space, so each row can append its
// own figure.
const QString kDefaultTotal =
    "320X240の24bit画像:1枚あたり226KB\n240枚の合計サイズ:52MB\n\nハードディスクの残:";

}  // namespace

class tst_Confirm : public QObject {
    Q_OBJECT
private slots:
    void hourCheckFailsAlone_data();
    void hourCheckFailsAlone();
    void margin_data();
    void margin();
    void answerDecidesTheOutcome_data();
    void answerDecidesTheOutcome();
    void nothingToWriteAsksNothing();
    void largestRunSummary();
    void queryFailurePassesOnBeforeAnyBox();
};

void tst_Confirm::hourCheckFailsAlone_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // Equal hours make an empty span and are refused, as is a span that would cross midnight.
    QTest::newRow("00-00") << 0 << 0;
    QTest::newRow("22-01") << 22 << 1;
    QTest::newRow("05-03") << 5 << 3;
}

void tst_Confirm::hourCheckFailsAlone() {
    QFETCH(int, start);
    QFETCH(int, end);
    RecordingBoxes boxes;
    int queries = 0;
    // The query reports 0 KB, which would be refused for lack of room. Getting HoursRefused
    // instead shows that the hours are judged first.
    const Confirmation outcome = ConfirmRun(
        Hours(start, end), boxes, [&] { return ++queries, 0; }, ".");
    QVERIFY(outcome.outcome == Confirmation::Outcome::HoursRefused);
    QCOMPARE(queries, 0);
    QCOMPARE(boxes.shown, QStringList{"hour||そんなアホな時間設定があるかい"});
}

void tst_Confirm::margin_data() {
    QTest::addColumn<int>("freeKB");
    QTest::addColumn<QString>("box");
    const int total = 240 * 226;
    // The margin is inclusive: 512000 KB (500 * 1024) left after the run is enough, one less is
    // not. Both rows print 552MB, since the box shows the free space before the run, 566240 or
    // 566239 KB, cut to whole MB.
    QTest::newRow("512000 left") << total + 512000
                                 << "confirm|本当にやる?|" + kDefaultTotal + "552MB";
    QTest::newRow("511999 left") << total + 511999
                                 << "refusal|無茶だ、やめろ|" + kDefaultTotal + "552MB";
    // Here free minus total is negative, 1000 - 54240, and must still count as too little.
    QTest::newRow("less than the total")
        << 1000 << "refusal|無茶だ、やめろ|" + kDefaultTotal + "0MB";
}

// 00-01 at 15 s, 320 X 240, 24bit: the exact summary, and the margin decides the box.
void tst_Confirm::margin() {
    QFETCH(int, freeKB);
    QFETCH(QString, box);
    RecordingBoxes boxes;
    const Confirmation outcome = ConfirmRun(
        Hours(0, 1), boxes, [&] { return freeKB; }, ".");
    QCOMPARE(boxes.shown, QStringList{box});
    QCOMPARE(outcome.GoesAhead(), box.startsWith("confirm"));
    // Other outcomes do not go ahead either, so the reason is pinned down as well.
    if (!outcome.GoesAhead()) QVERIFY(outcome.outcome == Confirmation::Outcome::NoRoom);
    if (outcome.GoesAhead()) QCOMPARE(outcome.frames, 240);
}

void tst_Confirm::answerDecidesTheOutcome_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("outcome");
    using Outcome = Confirmation::Outcome;
    QTest::newRow("yes") << int(RunOutcome::GoAhead) << int(Outcome::GoAhead);
    QTest::newRow("no") << int(RunOutcome::Declined) << int(Outcome::Declined);
    QTest::newRow("nobody to ask") << int(RunOutcome::NoTerminal) << int(Outcome::NoTerminal);
    QTest::newRow("estimate only") << int(RunOutcome::EstimateShown) << int(Outcome::EstimateShown);
    QTest::newRow("stopped at the question") << int(RunOutcome::Stopped) << int(Outcome::Stopped);
}

// The question is asked once; its answer is the outcome, and only Yes goes ahead, with the count.
void tst_Confirm::answerDecidesTheOutcome() {
    QFETCH(int, answer);
    QFETCH(int, outcome);
    RecordingBoxes boxes;
    boxes.answer = RunOutcome(answer);
    // 2^30 KB is far above the total plus the margin, so the question is reached whatever the
    // answer.
    const Confirmation result = ConfirmRun(
        Hours(0, 1), boxes, [] { return 1 << 30; }, ".");
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.frames, result.GoesAhead() ? 240 : 0);
    QCOMPARE(boxes.shown.size(), 1);
}

// No frame left to write (a live run late in its day): no box, no query of the disk.
void tst_Confirm::nothingToWriteAsksNothing() {
    RecordingBoxes boxes;
    int queries = 0;
    // The last argument replaces the frame count; with 0 frames the flow ends although the hours
    // are valid and the disk has room.
    const Confirmation result = ConfirmRun(
        Hours(0, 1), boxes, [&] { return ++queries, 1 << 30; }, ".", [] { return 0; });
    QVERIFY(result.outcome == Confirmation::Outcome::NothingLeft);
    QCOMPARE(queries, 0);
    QVERIFY(boxes.shown.isEmpty());
}

void tst_Confirm::largestRunSummary() {
    RecordingBoxes boxes;
    // 23 hours at 1 s give 23 * 3600 = 82800 frames.
    RunSettings s = Hours(0, 23, 1);
    s.FrameSize = FrameSizeChoice::Size640x480;
    s.ColourDepth = ColourDepthChoice::Bits32;
    QCOMPARE(ConfirmRun(
                 s, boxes, [] { return 2147483647; }, ",")
                 .frames,
             82800);
    // 1228800 + 54 bytes round up to 1201 KB, and 82800 * 1201 = 99442800 KB is 94.836 GB. Numbers
    // in GB are cut, not rounded, to five characters, so 2047.999 ends in a bare separator.
    QCOMPARE(boxes.shown, QStringList{"confirm|本当にやる?|640X480の32bit画像:1枚あたり1201KB\n"
                                      "82800枚の合計サイズ:94,83GB\n\nハードディスクの残:2047,GB"});
}

// The query's error ends the flow before any box; the next call asks again.
void tst_Confirm::queryFailurePassesOnBeforeAnyBox() {
    RecordingBoxes boxes;
    int queries = 0;
    // The return type is spelled out because a body that only throws would be deduced as void.
    const auto failing = [&]() -> std::int32_t {
        ++queries;
        throw Failure("Permission denied");
    };
    for (int press = 1; press <= 2; ++press) {
        QVERIFY_THROWS_EXCEPTION(Failure, ConfirmRun(Hours(0, 1), boxes, failing, "."));
        QCOMPARE(queries, press);
    }
    QVERIFY(boxes.shown.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Confirm)
#include "tst_confirm.moc"
