/*
 * Checks PlanRun one table row at a time. A row supplies the format, jobs, cores, hours, name
 * pattern, mode and spare descriptors, followed by the five numbers the plan must hold. The test
 * body turns the inputs into RunSettings and RunOptions, asks for a plan and compares it field by
 * field. Cores and spare descriptors come from the row rather than the machine, so the results do
 * not depend on where the test runs.
 */
#include <QTest>
#include <cstdio>

#include "manifest.h"
#include "live_clock.h"
#include "name_pattern.h"
#include "run_plan.h"

// A run's plan from its format, jobs, liveness and machine: the writers, the encoders, the queue
// each writer keeps in the pool, the descriptors they share and how frames are published.
class tst_RunPlan : public QObject {
    Q_OBJECT
private slots:
    void planFromTheOptionsAndTheMachine_data();
    void planFromTheOptionsAndTheMachine();
};

void tst_RunPlan::planFromTheOptionsAndTheMachine_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("jobs");  // 0: the cores
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("hours");  // from 08:00
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("how");  // "live", "manifest" or ""
    QTest::addColumn<int>("spare");    // descriptors the process can open
    QTest::addColumn<int>("writers");
    QTest::addColumn<int>("encoders");
    QTest::addColumn<int>("queue");
    QTest::addColumn<int>("budget");
    QTest::addColumn<int>("publication");
    const int bmp = int(FrameFileFormat::Bmp), jpeg = int(FrameFileFormat::Jpeg),
              png = int(FrameFileFormat::Png);
    const int inPlace = int(Publication::InPlace), durable = int(Publication::InPlaceDurable),
              whole = int(Publication::WholeOnly);
    // The budget: the spare descriptors less 16 for the program and 4 for each writer.
    QTest::newRow("bmp from 15 cores, two hours: a writer an hour folder")
        << bmp << 0 << 15 << 2 << "" << "" << 200 << 2 << 0 << 0 << 176 << inPlace;
    QTest::newRow("bmp --jobs 8, four hours") << bmp << 8 << 1 << 4 << "" << "" << 200 << 4 << 0
                                               << 0 << 168 << inPlace;
    // A single hour folder keeps this at one writer despite eight jobs, leaving 200 - 16 - 4 = 180
    // descriptors. The manifest makes the publication durable.
    QTest::newRow("bmp --jobs 8, one hour: one writer")
        << bmp << 8 << 1 << 1 << "" << "manifest" << 200 << 1 << 0 << 0 << 180 << durable;
    // The expected queues follow 8 * encoders / writers: here 8 * 8 / 2 = 32.
    QTest::newRow("jpeg --jobs 8 under 48 descriptors: two writers counted")
        << jpeg << 8 << 1 << 2 << "" << "" << 48 << 2 << 8 << 32 << 24 << inPlace;
    // Eight hour folders would allow more writers, but eight encoders at four to a writer need
    // only two.
    QTest::newRow("jpeg --jobs 8, eight hours: a writer for four encoders")
        << jpeg << 8 << 1 << 8 << "" << "" << 200 << 2 << 8 << 32 << 176 << inPlace;
    QTest::newRow("bmp, a pattern's folder an hour")
        << bmp << 8 << 1 << 2 << "%Y/%m%d%H/%M%S" << "" << 200 << 2 << 0 << 0 << 176 << inPlace;
    // An explicit job count wins over the 15 cores.
    QTest::newRow("jpeg --jobs 1") << jpeg << 1 << 15 << 2 << "" << "" << 32 << 1 << 1 << 8
                                   << 12 << inPlace;
    // Fifteen encoders at four to a writer round up to four writers, each with a queue of 8 * 15 /
    // 4 = 30.
    QTest::newRow("png from 15 cores, four hours")
        << png << 0 << 15 << 4 << "" << "" << 64 << 4 << 15 << 30 << 32 << inPlace;
    QTest::newRow("png from 40 cores: at most 16")
        << png << 0 << 40 << 4 << "" << "" << 64 << 4 << 16 << 32 << 32 << inPlace;
    // Being live overrides the eight jobs and the two hours.
    QTest::newRow("jpeg live --jobs 8: one writer, one encoder")
        << jpeg << 8 << 1 << 2 << "" << "live" << 64 << 1 << 1 << 8 << 44 << whole;
    QTest::newRow("bmp live from 15 cores")
        << bmp << 0 << 15 << 2 << "" << "live" << 64 << 1 << 0 << 0 << 44 << whole;
    // Both hours fall in the same day folder, so the one writer's queue serves all eight encoders:
    // 8 * 8 = 64.
    QTest::newRow("jpeg, a pattern's folder a day: one writer for the day")
        << jpeg << 8 << 1 << 2 << "%Y%m%d/%H%M%S" << "" << 200 << 1 << 8 << 64 << 180 << inPlace;
    // One hour holds sixty minute folders, so the eight jobs set the limit, and the budget is 200
    // - 16 - 8 * 4 = 152.
    QTest::newRow("bmp, a pattern's folder a minute: writers take minutes")
        << bmp << 8 << 1 << 1 << "%H%M/%S" << "" << 200 << 8 << 0 << 0 << 152 << inPlace;
    QTest::newRow("bmp, a pattern of one folder: one writer")
        << bmp << 8 << 1 << 2 << "cam/%H%M%S" << "" << 200 << 1 << 0 << 0 << 180 << inPlace;
}

void tst_RunPlan::planFromTheOptionsAndTheMachine() {
    QFETCH(int, format);
    QFETCH(int, jobs);
    QFETCH(int, cores);
    QFETCH(int, hours);
    QFETCH(QString, names);
    QFETCH(QString, how);
    QFETCH(int, spare);
    RunSettings s;
    s.RunDate = QDate(2024, 3, 15);
    s.StartHour = 8;
    // The end hour is exclusive: two hours from 08:00 gives 10.
    s.EndHour = std::uint8_t(8 + hours);
    s.IntervalSeconds = 15;
    RunOptions options;
    options.fileFormat = FrameFileFormat(format);
    options.jobs = jobs;
    options.cores = [cores] { return cores; };
    QString problem;
    // Declared outside the branch because options.names keeps a pointer to it, which must still be
    // valid when PlanRun is called.
    NamePattern pattern;
    if (!names.isEmpty()) {
        pattern = NamePattern::Parse(names.toStdString(), ".bmp", NameCharset::Portable, problem);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        options.names = &pattern;
    }
    const LiveClock clock{[] { return std::int64_t(0); }, [](std::int64_t) {}};
    if (how == "live") options.live = &clock;
    Manifest manifest(stdout, QStringLiteral("-"), [] { return 0; }, false);
    if (how == "manifest") options.manifest = &manifest;

    const RunPlan plan = PlanRun(s, options, std::size_t(spare));
    // QTEST finds the expected value by column name and needs the exact type of that column, hence
    // the int casts on the last two fields.
    QTEST(plan.writers, "writers");
    QTEST(plan.encoders, "encoders");
    QTEST(plan.queue, "queue");
    QTEST(int(plan.descriptors), "budget");
    QTEST(int(plan.publication), "publication");
}

QTEST_MAIN(tst_RunPlan)
#include "tst_run_plan.moc"
