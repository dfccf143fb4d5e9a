/*
 * Puts --names patterns through three stages. Parsing alone must either refuse with an exact
 * message or give a pattern whose rendered path, slash positions and used fields match the row.
 * The zone check then judges what %Z and %z would give over the run's days, which parsing cannot
 * know. The schedule checks take the pattern with a date, hours and an interval, and look for the
 * first two stamps with one name and for the number of folders. The zone and schedule tests set up
 * a time zone before these calls, since none of the calls is handed one.
 */
#include <QTest>

#include "live_clocks.h"
#include "name_pattern.h"
#include "name_schedule.h"

// The --names pattern: what it makes of a stamp, what it refuses and why, the stamps of a
// schedule that would share a name and the folders its names make.
class tst_NamePattern : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void refusals_data();
    void refusals();
    void pathLimit();
    void zoneNamesOutsideTheCharset_data();
    void zoneNamesOutsideTheCharset();
    void sharedNames_data();
    void sharedNames();
};

namespace {

// 2024-03-15 09:05:07 +0900 (JST), frame 42.
NameFields Fields() {
    NameFields f;
    f.year = 2024;
    f.month = 3;
    f.day = 15;
    f.yearDay = 75;
    f.hour = 9;
    f.minute = 5;
    f.second = 7;
    f.instant = 1710461107;
    f.offset = 9 * 3600;
    f.zone = "JST";
    f.counter = 42;
    return f;
}

}  // namespace

void tst_NamePattern::names_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("anyCharset");
    QTest::addColumn<QString>("path");
    // The offset of the slash that closes each folder level: "20240315/090507-42.jpg" has the one
    // end 8, and a flat name has none.
    QTest::addColumn<QList<int>>("levelEnds");
    QTest::addColumn<unsigned>("uses");
    // QTest checks a cell's type against its column's, so the rows below with a single flag cast
    // it to unsigned.
    const unsigned ymdhms = kUsesYear | kUsesMonth | kUsesDay | kUsesHour | kUsesMinute |
                            kUsesSecond;
    QTest::newRow("flat") << "%Y%m%d-%H%M%S" << ".jpg" << false << "20240315-090507.jpg"
                          << QList<int>{} << ymdhms;
    // The extension is recognised whatever its case and kept as typed, so no second one is added.
    QTest::newRow("ends in its extension") << "%Y%m%d-%H%M%S.JPG" << ".jpg" << false
                                           << "20240315-090507.JPG" << QList<int>{} << ymdhms;
    QTest::newRow(".jpeg for JPEG") << "x%S.jpeg" << ".jpg" << false << "x07.jpeg" << QList<int>{}
                                    << unsigned(kUsesSecond);
    // To a BMP run ".png" is just part of the name, so it stays and ".bmp" follows it.
    QTest::newRow("another format's extension kept") << "%S.png" << ".bmp" << false
                                                      << "07.png.bmp" << QList<int>{}
                                                      << unsigned(kUsesSecond);
    QTest::newRow("motion style") << "%Y%m%d/%H%M%S-%2N" << ".jpg" << false
                                  << "20240315/090507-42.jpg" << QList<int>{8}
                                  << (ymdhms | kUsesCounter);
    QTest::newRow("six levels") << "%Y/%m/%d/%H/%M/%S/f" << ".bmp" << false
                                << "2024/03/15/09/05/07/f.bmp" << QList<int>{4, 7, 10, 13, 16, 19}
                                << ymdhms;
    QTest::newRow("camera upload") << "%Y-%m-%d/%H/%M%S" << ".jpg" << false
                                   << "2024-03-15/09/0507.jpg" << QList<int>{10, 13} << ymdhms;
    // The two-digit year sets the same flag as the full one, while the day of the year has a flag
    // apart from month and day.
    QTest::newRow("two-digit year, day of year") << "%y%j_%H" << ".bmp" << false
                                                 << "24075_09.bmp" << QList<int>{}
                                                 << unsigned(kUsesYear | kUsesYearDay | kUsesHour);
    QTest::newRow("epoch seconds") << "%s" << ".png" << false << "1710461107.png" << QList<int>{}
                                   << unsigned(kUsesInstant);
    // A width is a minimum, filled up with zeros: 42 becomes 00042 at width 5 and stays 42 at
    // width 1.
    QTest::newRow("counter, widths") << "%N-%5N-%1N" << ".bmp" << false << "42-00042-42.bmp"
                                     << QList<int>{} << unsigned(kUsesCounter);
    QTest::newRow("zone") << "%H%M%S%Z" << ".bmp" << false << "090507JST.bmp" << QList<int>{}
                          << unsigned(kUsesHour | kUsesMinute | kUsesSecond | kUsesZone);
    // The '+' of an offset is outside the portable set, as are the colon and percent sign of the
    // next row, so both rows ask for any charset.
    QTest::newRow("offset, any charset") << "%Y%m%dT%H%M%S%z" << ".jpg" << true
                                         << "20240315T090507+0900.jpg" << QList<int>{}
                                         << (ymdhms | kUsesOffset);
    QTest::newRow("percent and colon, any charset") << "%H:%M 100%%" << ".bmp" << true
                                                    << "09:05 100%.bmp" << QList<int>{}
                                                    << unsigned(kUsesHour | kUsesMinute);
    // Eight levels are the most a pattern may have; the row with nine is among the refusals.
    QTest::newRow("eight levels")
        << "a/b/c/d/e/f/g/h/%S" << ".bmp" << false << "a/b/c/d/e/f/g/h/07.bmp"
        << QList<int>{1, 3, 5, 7, 9, 11, 13, 15} << unsigned(kUsesSecond);
}

void tst_NamePattern::names() {
    QFETCH(QString, pattern);
    QFETCH(QString, extension);
    QFETCH(bool, anyCharset);
    QFETCH(QString, path);
    QFETCH(QList<int>, levelEnds);
    QFETCH(unsigned, uses);
    QString problem;
    const NamePattern parsed = NamePattern::Parse(
        pattern.toStdString(), extension.toStdString(),
        anyCharset ? NameCharset::Any : NameCharset::Portable, problem);
    // An empty problem is the sign of success. The checks below would mean little for a refused
    // pattern, as it comes back empty.
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(parsed.FolderLevels(), levelEnds.size());
    QCOMPARE(parsed.Uses(), uses);
    // Into a buffer that held a longer path: only the new one is left.
    std::string rendered(300, 'x');
    // Render() is not told the size of the array, so it has room for the most levels a pattern can
    // have. Only the entries the row expects are compared.
    std::size_t ends[NamePattern::kMaxFolderLevels] = {};
    parsed.Render(Fields(), rendered, ends);
    QCOMPARE(QString::fromStdString(rendered), path);
    for (int i = 0; i < levelEnds.size(); ++i) {
        QCOMPARE(int(ends[i]), levelEnds[i]);
        QCOMPARE(rendered[ends[i]], '/');
    }
    // MaxPathBytes() is a bound and not the length: a counter without a width takes 2 bytes for 42
    // here, but pathLimit() shows it reckoned at 8.
    QVERIFY(rendered.size() <= parsed.MaxPathBytes());
}

// The rows that break a rule of structure allow any charset, so the character check cannot be what
// refuses them. The last four use the portable set, as the character is their fault.
void tst_NamePattern::refusals_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("anyCharset");
    QTest::addColumn<QString>("problem");
    const QString outside = "outside the portable file-name set (A-Z a-z 0-9 . _ -); "
                            "--names-charset=any allows it";
    QTest::newRow("empty") << "" << true << "an empty pattern";
    QTest::newRow("absolute") << "/tmp/%H%M%S" << true
                              << "an absolute path: it is taken under --output";
    QTest::newRow("up a level") << "%Y/../%H%M%S" << true << "'..' as a folder level";
    QTest::newRow("up first") << "../%H%M%S" << true << "'..' as a folder level";
    QTest::newRow("this level") << "./%H%M%S" << true << "'.' as a folder level";
    QTest::newRow("empty level") << "%Y//%H%M%S" << true << "an empty folder level";
    QTest::newRow("trailing slash") << "%Y%m%d/" << true << "an empty folder level";
    QTest::newRow("unknown conversion")
        << "%Y/%Q%S" << true
        << "the conversion '%Q' is not known (%Y %y %m %d %j %H %M %S %s %z %Z %% %N %5N)";
    // A date takes no width, and the message quotes the conversion with its digits, '%4Y' and not
    // '%Y'.
    QTest::newRow("width on a date")
        << "%4Y%S" << true
        << "the conversion '%4Y' is not known (%Y %y %m %d %j %H %M %S %s %z %Z %% %N %5N)";
    QTest::newRow("zero width")
        << "%0N" << true
        << "the conversion '%0N' is not known (%Y %y %m %d %j %H %M %S %s %z %Z %% %N %5N)";
    QTest::newRow("percent at the end") << "%H%M%S%" << true << "a '%' with no conversion after it";
    // The pattern is read from the left: %S, then %% as one percent sign, which leaves the last
    // '%' alone.
    QTest::newRow("percent after a percent sign") << "%S%%%" << true
                                                  << "a '%' with no conversion after it";
    QTest::newRow("percent before a slash") << "%/%S" << true << "a '%' with no conversion after it";
    QTest::newRow("nine levels") << "a/b/c/d/e/f/g/h/i/%S" << true << "more than 8 folder levels";
    // Lengths are judged by the widest text a level can give: 252 letters and 4 digits of the year
    // make 256, one over the limit. The message quotes the level as written, not filled in.
    QTest::newRow("folder over 255 bytes")
        << QString(252, 'a') + "%Y/%S" << true
        << "the folder level '" + QString(252, 'a') + "%Y' may be over 255 bytes";
    // 218 letters, 2 digits of seconds and 4 bytes of ".bmp" make 224, one over 223. The frame's
    // name has a lower limit than a folder because its temporary name is longer.
    QTest::newRow("frame name without room for its temporary name")
        << QString(218, 'a') + "%S" << true
        << "the frame's name '" + QString(218, 'a') +
               "%S.bmp' may be over 223 bytes, the room its temporary name leaves";
    QTest::newRow("colon") << "%H:%M:%S" << false << "':' is " + outside;
    QTest::newRow("space") << "%Y %S" << false << "' ' is " + outside;
    QTest::newRow("percent sign") << "%S%%" << false << "'%' is " + outside;
    // This character takes two bytes in UTF-8, and the message has to quote it whole, not its
    // first byte.
    QTest::newRow("not ASCII") << "%S\u00e9" << false << "'\u00e9' is " + outside;
}

void tst_NamePattern::refusals() {
    QFETCH(QString, pattern);
    QFETCH(bool, anyCharset);
    QFETCH(QString, problem);
    QString found;
    const NamePattern parsed =
        NamePattern::Parse(pattern.toStdString(), ".bmp",
                           anyCharset ? NameCharset::Any : NameCharset::Portable, found);
    QCOMPARE(found, problem);
    // A refused pattern keeps none of the levels read before the fault.
    QVERIFY(parsed.IsEmpty());
    // The option's message wraps the bare reason and shows the pattern as it was typed.
    QCOMPARE(NamePatternRefusal(pattern.toStdString(), found),
             "invalid pattern '" + pattern + "' for '--names' (" + problem + ")");
}

// The longest path a pattern makes, under the longest root it leaves room for.
void tst_NamePattern::pathLimit() {
    QString deep;
    // A level is 250 letters and 4 digits of the year, 254 bytes, so it passes the limit of 255
    // for one level. With its slash it takes 255 bytes of the path.
    for (int i = 0; i < 8; ++i) deep += QString(250, 'a') + "%Y/";
    deep += QString(200, 'b') + "%N";
    QString problem;
    const NamePattern parsed = NamePattern::Parse(deep.toStdString(), ".bmp", NameCharset::Any,
                                                  problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Eight levels with their slashes, 200 letters, 8 digits allowed for a counter without a width
    // and 4 bytes of ".bmp": 2040 + 212 = 2252.
    const std::size_t longest = 8 * 255 + 200 + 8 + 4;
    QCOMPARE(parsed.MaxPathBytes(), longest);
    // The argument is the length of the root. A root of 4095 - 2252 = 1843 bytes still fits; one
    // byte more makes 4096 and is refused.
    QCOMPARE(parsed.PathProblem(4095 - longest), QString());
    QCOMPARE(parsed.PathProblem(4096 - longest),
             QStringLiteral("a path under --output that may be over 4095 bytes"));
}

// A zone named by its offset ("+04") gives a '+' through %Z, and %z gives one in UTC and east of
// it: refused in the portable set only, judged by the zone's own offsets over the run's days.
void tst_NamePattern::zoneNamesOutsideTheCharset_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("gives");  // empty: accepted
    const QDate march15(2024, 3, 15);
    // POSIX zone strings count hours west of UTC as positive, so "<+04>-4" lies four hours east,
    // and the text in angle brackets is its name.
    QTest::newRow("%Z by its offset") << QByteArray("<+04>-4") << "%H%M%S%Z" << march15 << 1
                                      << "'%Z' gives '+04'";
    QTest::newRow("%Z by its name") << QByteArray("JST-9") << "%H%M%S%Z" << march15 << 1 << "";
    QTest::newRow("%z east of UTC") << QByteArray("JST-9") << "%H%M%S%z" << march15 << 1
                                    << "'%z' gives '+0900'";
    QTest::newRow("%z in UTC") << QByteArray("UTC0") << "%H%M%S%z" << march15 << 1
                               << "'%z' gives '+0000'";
    // 366 days take in the whole of 2024 with both changes of the clocks. The offsets -0500 and
    // -0400 both begin with '-', which the portable set has.
    QTest::newRow("%z west of UTC, over its changes of the clocks")
        << QByteArray("EST5EDT,M3.2.0,M11.1.0") << "%Y%m%d%H%M%S%z" << QDate(2024, 1, 1) << 366
        << "";
    // This zone moves from -01 to +00 at midnight on the last Sunday of March, 2024-03-31. The
    // first day gives -0100 and would pass, the second gives +0000, so looking at the first day
    // alone would miss it.
    QTest::newRow("%z west, a day in a zone that turns east")
        << QByteArray("<-01>1<+00>,M3.5.0/0,M10.5.0/1") << "%Y%m%d%H%M%S%z" << QDate(2024, 3, 30)
        << 2 << "'%z' gives '+0000'";
}

void tst_NamePattern::zoneNamesOutsideTheCharset() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(int, days);
    QFETCH(QString, gives);
    // Neither Parse() nor ZoneNameProblem() is given a zone, so this has to come before them and
    // stay in scope until the last check.
    const ZoneForTest inZone(zone);
    RunSettings settings;
    settings.RunDate = date;
    QString problem;
    const NamePattern portable =
        NamePattern::Parse(pattern.toStdString(), ".bmp", NameCharset::Portable, problem);
    // Parsing accepts %Z and %z even for the portable set, since it has no dates to judge them by.
    // The refusal comes from ZoneNameProblem().
    QCOMPARE(problem, QString());
    QCOMPARE(ZoneNameProblem(portable, settings, days),
             gives.isEmpty() ? QString()
                             : gives + ", outside the portable file-name set (A-Z a-z 0-9 . _ -); "
                                       "--names-charset=any allows it");
    // With any charset the same zone and days must give no problem, whatever the row expects for
    // the portable set.
    const NamePattern any =
        NamePattern::Parse(pattern.toStdString(), ".bmp", NameCharset::Any, problem);
    QCOMPARE(ZoneNameProblem(any, settings, days), QString());
}

void tst_NamePattern::sharedNames_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("interval");
    QTest::addColumn<QString>("shared");  // empty: every name apart
    QTest::addColumn<int>("folders");     // of every level, each once
    const QDate march15(2024, 3, 15);
    QTest::newRow("minutes at 15 s")
        << QByteArray("UTC0") << "%H%M" << march15 << 1 << 0 << 1 << 15
        << "the stamps 2024-03-15 00:00:00 and 2024-03-15 00:00:15 share the name '0000.bmp'" << 0;
    QTest::newRow("minutes at 15 s, from 10")
        << QByteArray("UTC0") << "%Y%m%d/%H%M" << march15 << 1 << 10 << 11 << 15
        << "the stamps 2024-03-15 10:00:00 and 2024-03-15 10:00:15 share the name "
           "'20240315/1000.bmp'" << 1;
    // At 15 s a minute gives the names 00, 15, 30 and 45, so the first repeat comes a whole minute
    // after the first stamp.
    QTest::newRow("seconds only, over two minutes")
        << QByteArray("UTC0") << "%S" << march15 << 1 << 0 << 1 << 15
        << "the stamps 2024-03-15 00:00:00 and 2024-03-15 00:01:00 share the name '00.bmp'" << 0;
    QTest::newRow("minutes, over days") << QByteArray("UTC0") << "%Y%m%d%H%M" << march15 << 3
                                           << 0 << 24 << 15 << "the stamps 2024-03-15 00:00:00 and "
                                              "2024-03-15 00:00:15 share the name "
                                              "'202403150000.bmp'" << 0;
    // The end hour itself is left out, so 5 to 7 makes the folders 05 and 06. The second day goes
    // into the same two and adds none.
    QTest::newRow("no date over two days")
        << QByteArray("UTC0") << "%H/%M%S" << march15 << 2 << 5 << 7 << 15
        << "the stamps 2024-03-15 05:00:00 and 2024-03-16 05:00:00 share the name "
           "'05/0000.bmp'" << 2;
    // 32 days from 31 January run to 2 March. The folders are 31 and 01 to 29, thirty in all, and
    // 1 March is the first day to use one again.
    QTest::newRow("day of the month over two months")
        << QByteArray("UTC0") << "%d/%H%M%S" << QDate(2024, 1, 31) << 32 << 0 << 1 << 15
        << "the stamps 2024-02-01 00:00:00 and 2024-03-01 00:00:00 share the name "
           "'01/000000.bmp'" << 30;
    // The run starts on day 365 of year 23 and ends on day 365 of year 24, so the two digits of
    // the year are what keeps its first and last day apart.
    QTest::newRow("two-digit year and day of year, a year") << QByteArray("UTC0") << "%y%j%H%M%S"
                                                            << QDate(2023, 12, 31) << 366 << 0 << 1
                                                            << 15 << "" << 0;
    // Every level counts: 1 year + 12 months + 366 days + 8784 hours + 527040 minutes = 536203.
    // The days on which the clocks change count 24 hours like the others.
    QTest::newRow("full stamp, a year at 1 s")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%Y/%m/%d/%H/%M/%S" << QDate(2024, 1, 1)
        << 366 << 0 << 24 << 1 << "" << 536203;
    QTest::newRow("a counter names all apart") << QByteArray("UTC0") << "x%N" << march15 << 366 << 0
                                               << 24 << 1 << "" << 0;
    QTest::newRow("epoch seconds, a plain day") << QByteArray("UTC0") << "%s" << march15 << 2 << 0
                                                << 24 << 1 << "" << 0;
    // At disk speed the hour the clocks skip is dated within the second before the change, as
    // the run dates it: the check names the name the run would write twice.
    QTest::newRow("epoch seconds over the spring gap")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%s" << QDate(2024, 3, 31) << 1 << 0 << 24
        << 15
        << "the stamps 2024-03-31 02:00:00 and 2024-03-31 02:00:15 share the name "
           "'1711846799.bmp'" << 0;
    // 1711846799 is 00:59:59 UTC, which the clocks showed as 01:59:59 just before the change. All
    // stamps from 02:00:00 to 02:59:45 are dated to that second, and as they share the folder 02
    // as well, the first two already collide.
    QTest::newRow("hour and epoch seconds over the spring gap")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%H/%s" << QDate(2024, 3, 31) << 1 << 2
        << 3 << 15
        << "the stamps 2024-03-31 02:00:00 and 2024-03-31 02:00:15 share the name "
           "'02/1711846799.bmp'" << 1;
    // The reading is part of the name here, so the stamps of the skipped hour differ although
    // their epoch seconds do not.
    QTest::newRow("the reading and epoch seconds over the spring gap")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%H%M%S-%s" << QDate(2024, 3, 31) << 1
        << 0 << 24 << 15 << "" << 0;
    QTest::newRow("offset names the fall-back hour apart")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%Y%m%d%H%M%S%z" << QDate(2024, 10, 27)
        << 1 << 0 << 24 << 1 << "" << 0;
    // Midnight and 01:00 both come before the clocks go back, so both have the offset +0200, and
    // nothing in the name tells the hour.
    QTest::newRow("offset without the hour, a day of change")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%M%S%z" << QDate(2024, 10, 27) << 1 << 0
        << 24 << 15
        << "the stamps 2024-10-27 00:00:00 and 2024-10-27 01:00:00 share the name "
           "'0000+0200.bmp'" << 0;
    // At 03:00 the 26th is still at +0200 and the 27th already at +0100, so those two names
    // differ. The 28th is the first day to repeat an offset.
    QTest::newRow("offsets tell summer days from winter days")
        << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3") << "%H%M%S%z" << QDate(2024, 10, 26) << 3
        << 3 << 4 << 15
        << "the stamps 2024-10-27 03:00:00 and 2024-10-28 03:00:00 share the name "
           "'030000+0100.bmp'" << 0;
    // A counter in a folder level: a folder for every frame.
    QTest::newRow("a counter in a folder") << QByteArray("UTC0") << "%Y%m%d/%N/f" << march15 << 1
                                           << 0 << 1 << 15 << "" << 1 + 240;
}

void tst_NamePattern::sharedNames() {
    QFETCH(QByteArray, zone);
    QFETCH(QString, pattern);
    QFETCH(QDate, date);
    QFETCH(int, days);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, interval);
    QFETCH(QString, shared);
    QFETCH(int, folders);
    const ZoneForTest inZone(zone);
    QString problem;
    // Any charset is allowed so that names with a '+' from %z get as far as the schedule checks.
    const NamePattern parsed =
        NamePattern::Parse(pattern.toStdString(), ".bmp", NameCharset::Any, problem);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    RunSettings settings;
    settings.RunDate = date;
    settings.StartHour = std::uint8_t(start);
    settings.EndHour = std::uint8_t(end);
    settings.IntervalSeconds = std::uint8_t(interval);
    const std::optional<SharedName> found = FirstSharedName(parsed, settings, days);
    // With no shared name this is a null QString, which compares equal to the empty text in the
    // row.
    QCOMPARE(found ? SharedNameText(*found) : QString(), shared);
    QCOMPARE(CountNameFolders(parsed, settings, days), folders);
}

QTEST_GUILESS_MAIN(tst_NamePattern)
#include "tst_name_pattern.moc"
