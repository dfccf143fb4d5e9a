/*
 * Turns the program's arguments into one checked CommandOptions, and supplies the names that help
 * and usage errors list. The converters at the top turn a value's text into a setting or throw
 * UsageError, and the table of rows ties an option's name and help to a lambda that stores the
 * result. ParseCommandOptions() gets pairs of row index and value from the reader, applies the
 * rows, and then tests what depends on several options at once. Rows leave notes for those tests,
 * such as endGiven and jpegOnly, because a row cannot know what is given after it.
 */
#include "options.h"

#include <QRegularExpression>
#include <QStringList>

#include "cli_text.h"
#include "confirm.h"
#include "exit_status.h"
#include "failure.h"
#include "frame_format.h"

namespace {

// Bounds both the check and the help text of --days, so the two cannot disagree. A start close to
// the last run date lowers the limit further in ParseCommandOptions().
constexpr int kMaxDays = 366;

// The order here is the order in which help, errors and OptionValues() list the choices.
// ChoiceOf() searches only these arrays, so a choice left out cannot be asked for.
constexpr FrameSizeChoice kSizes[] = {FrameSizeChoice::Size320x240, FrameSizeChoice::Size640x480};
constexpr ColourDepthChoice kDepths[] = {ColourDepthChoice::Bits24, ColourDepthChoice::Bits32};

QString Quoted(const std::string& bytes) { return u'\'' + PathText(bytes) + u'\''; }

// Reads the name off the frame format, so it follows the format's own width and height. The depth
// passed is a filler: only the two dimensions are used.
QString SizeName(FrameSizeChoice size) {
    const FrameFormat& format = ChooseFrameFormat(size, ColourDepthChoice::Bits24);
    return QStringLiteral("%1x%2").arg(format.width).arg(format.height);
}

// Here the size is the filler, as only bitsPerPixel is read.
QString DepthName(ColourDepthChoice depth) {
    return QString::number(ChooseFrameFormat(FrameSizeChoice::Size320x240, depth).bitsPerPixel);
}

// "bmp, jpeg or png"; `orWord` in the run's language for a usage error (the option table's texts
// are made once, in English).
QString OneOf(QStringList names, const QString& orWord = QStringLiteral(" or ")) {
    // `names` is a copy, so taking its last entry leaves the caller's list whole. It must hold at
    // least one entry, as takeLast() may not be called on an empty list. A single name comes back
    // alone, without `orWord`.
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + orWord + last;
}

// `name` is the same function that ChoiceOf() compares with, so a name listed is a name accepted.
template <typename Choice, std::size_t N>
QStringList ChoiceNames(const Choice (&choices)[N], QString (*name)(Choice)) {
    QStringList names;
    for (const Choice c : choices) names << name(c);
    return names;
}

// "320x240 or 640x480", "24 or 32".
template <typename Choice, std::size_t N>
QString Choices(const Choice (&choices)[N], QString (*name)(Choice),
                const QString& orWord = QStringLiteral(" or ")) {
    return OneOf(ChoiceNames(choices, name), orWord);
}

template <typename Choice, std::size_t N>
Choice ChoiceOf(const Choice (&choices)[N], QString (*name)(Choice), const std::string& value,
                const char* option, const char* what) {
    // Lower-cased so that "640X480" matches "640x480", which works only while the name functions
    // give lower-case text. The error still quotes the value as typed.
    const QString text = PathText(value).toLower();
    for (const Choice c : choices)
        if (text == name(c)) return c;
    // All four texts go into one arg() call, which fills them in a single pass: a typed value that
    // itself contains "%3" stays as it is. Chained calls would replace it.
    throw UsageError{Cli::tr("invalid %1 %2 for '--%3' (%4)")
                         .arg(Cli::tr(what), Quoted(value), QLatin1String(option),
                              Choices(choices, name, Cli::tr(" or ")))};
}

// The values an option takes by name; --help, the usage errors, the man page and the completion
// all list them from here.
template <typename Value>
using Names = std::vector<std::pair<const char*, Value>>;

// These tables are filled during static initialisation, and MakeProgramOptions() reads them for
// its help texts. ProgramOptions() must therefore not be called from another file's static
// initialiser, where they could still be empty.
const Names<CaptionFaceChoice> kFaceNames = {{"japanese", CaptionFaceChoice::Japanese},
                                             {"western", CaptionFaceChoice::Western}};
// Collected from the rows of FileFormats(), so a name added there reaches the option, its help and
// its errors together. One format may have several names; null slots in a row are skipped.
const Names<FrameFileFormat> kFormatNames = [] {
    Names<FrameFileFormat> names;
    for (const FileFormatRow& row : FileFormats())
        for (const char* name : row.names)
            if (name != nullptr) names.push_back({name, row.format});
    return names;
}();
const Names<FileTimes> kTimeNames = {{"write", FileTimes::Write}, {"stamp", FileTimes::Stamp}};
const Names<NameCharset> kCharsetNames = {{"portable", NameCharset::Portable},
                                          {"any", NameCharset::Any}};
const Names<JpegChroma> kChromaNames = {{"420", JpegChroma::Sub420},
                                        {"444", JpegChroma::Full444}};

template <typename Value>
QStringList ValueNames(const Names<Value>& names) {
    QStringList list;
    for (const auto& name : names) list << QLatin1String(name.first);
    return list;
}

// The value of one of a few names, else UsageError
// "invalid <what> '<value>' for '--<option>' (<name>, <name> or <name>)".
template <typename Value>
Value NamedValue(const std::string& value, const char* option, const char* what,
                 const Names<Value>& names) {
    // An exact match, unlike the one in ChoiceOf(): "western" is taken, "Western" is refused.
    for (const auto& [name, named] : names)
        if (value == name) return named;
    throw UsageError{Cli::tr("invalid %1 %2 for '--%3' (%4)")
                         .arg(Cli::tr(what), Quoted(value), QLatin1String(option),
                              OneOf(ValueNames(names), Cli::tr(" or ")))};
}

// The upper bound shown is scriptUpper, the one Setting() passes to the check. Both must use the
// same field, or the help would state a limit that is not applied.
QString Range(SettingNumber n) {
    const SettingRange& r = kSettingRanges[n];
    return QStringLiteral("%1 to %2 (default %3)").arg(r.lower).arg(r.scriptUpper).arg(r.initial);
}

// The option's name and bounds come from the settings table, so errors name the option as the
// table does. The cast keeps the number only while scriptUpper is at most 255; a wider range needs
// a wider type.
std::uint8_t Setting(const std::string& value, SettingNumber n, const char* what) {
    const SettingRange& r = kSettingRanges[n];
    return static_cast<std::uint8_t>(NumberOption(value, r.option, r.lower, r.scriptUpper, what));
}

QDate DateOf(const std::string& value) {
    // The shape insists on four, two and two digits, so "2024-1-5" fails it and becomes a null
    // date. "2023-02-29" has the right shape but is no date of the calendar, so fromString() gives
    // an invalid one. isValid() below catches both.
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString text = PathText(value);
    const QDate date = shape.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid())
        throw UsageError{
            Cli::tr("invalid date %1 for '--date' (YYYY-MM-DD)").arg(Quoted(value))};
    // A real date the run cannot take is said to be out of range, not misshapen.
    if (date < kFirstRunDate || date > kLastRunDate)
        throw UsageError{Cli::tr("invalid date %1 for '--date' (%2 to %3)")
                             .arg(Quoted(value), kFirstRunDate.toString(Qt::ISODate),
                                  kLastRunDate.toString(Qt::ISODate))};
    return date;
}

// "HH:MM-HH:MM" of a day, 00:00 to 24:00, the end after the start.
OffSpan SpanOf(const std::string& value) {
    static const QRegularExpression shape(
        QStringLiteral("^([0-9]{2}):([0-9]{2})-([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = shape.match(PathText(value));
    // Seconds since midnight from the hour group `at` and the minute group after it, or -1 for a
    // time no day has. "09:30" gives 9 * 3600 + 30 * 60 = 34200, "24:00" gives 86400 and "24:01"
    // gives -1.
    const auto seconds = [&](int at) {
        const int hour = match.captured(at).toInt();
        const int minute = match.captured(at + 1).toInt();
        return hour > 24 || minute > 59 || (hour == 24 && minute > 0) ? -1
                                                                       : hour * 3600 + minute * 60;
    };
    // Groups 1 and 2 are the start, 3 and 4 the end, hence seconds(1) and seconds(3). Text of the
    // wrong shape gets the same -1 as a wrong time, so one test covers both.
    const OffSpan span = match.hasMatch() ? OffSpan{seconds(1), seconds(3)} : OffSpan{-1, -1};
    // 24:00 may end a span but not start one, as nothing of the day follows it.
    if (span.from < 0 || span.to < 0 || span.from == 86400)
        throw UsageError{
            Cli::tr("invalid span %1 for '--off' (HH:MM-HH:MM of a day, 00:00 to 24:00)")
                .arg(Quoted(value))};
    // Equal ends are refused too, so a span lasts at least a minute. "22:00-06:00" gives 79200 and
    // 21600, and its error tells the user to split the night at midnight.
    if (span.to <= span.from)
        throw UsageError{Cli::tr("invalid span %1 for '--off' (the end after the start; a "
                                        "night is two spans, 22:00-24:00 and 00:00-06:00)")
                             .arg(Quoted(value))};
    return span;
}

std::uint32_t SeedOf(const std::string& value) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    const QString text = PathText(value);
    // Ten digits always fit in 64 bits, so the conversion cannot overflow and the 32-bit limit can
    // be tested afterwards: 4294967296 is read whole, then refused. Text of the wrong shape
    // becomes the largest 64-bit number, which fails the same test.
    const qulonglong seed = digits.match(text).hasMatch() ? text.toULongLong() : ~0ULL;
    if (seed > 0xffffffffULL)
        throw UsageError{Cli::tr("invalid seed %1 for '--seed' (0 to 4294967295)")
                             .arg(Quoted(value))};
    return std::uint32_t(seed);
}

using Row = OptionRow<CommandOptions>;

// A row holds the name, the short letter (0 for none), the argument's name (null when it takes
// none), the help and the function that stores the value; --off and --version fill further fields.
// Help stays in English here because the finished text is the key by which HelpText() has it
// translated: new wording, or a new default inside it, needs a new translation entry.
std::vector<Row> MakeProgramOptions() {
    const SettingRange& start = kSettingRanges[kStartHourNumber];
    const SettingRange& end = kSettingRanges[kEndHourNumber];
    const SettingRange& interval = kSettingRanges[kIntervalNumber];
    return {
        {"date", 0, "YYYY-MM-DD", QStringLiteral("date of the frames (default: today)"),
         [](CommandOptions& o, const std::string& v) { o.settings.RunDate = DateOf(v); }},
        {"days", 0, "N",
         QStringLiteral("that many dates from --date, 1 to %1 (default 1)").arg(kMaxDays),
         [](CommandOptions& o, const std::string& v) {
             o.run.days = NumberOption(v, "days", 1, kMaxDays, "number of days");
         }},
        {start.option, 0, "H", QStringLiteral("first hour, ") + Range(kStartHourNumber),
         [](CommandOptions& o, const std::string& v) {
             o.settings.StartHour = Setting(v, kStartHourNumber, "hour");
         }},
        {end.option, 0, "H",
         QStringLiteral("hour to stop before, ") + Range(kEndHourNumber) +
             QStringLiteral(";\n%1 is midnight, the default of --live").arg(end.scriptUpper),
         [](CommandOptions& o, const std::string& v) {
             o.settings.EndHour = Setting(v, kEndHourNumber, "hour");
             // The stored hour cannot tell a typed default from an option not given, and --live
             // moves the end to midnight only in the second case.
             o.endGiven = true;
         }},
        {interval.option, 0, "S",
         QStringLiteral("seconds between frames, ") + Range(kIntervalNumber),
         [](CommandOptions& o, const std::string& v) {
             o.settings.IntervalSeconds = Setting(v, kIntervalNumber, "interval");
         }},
        {"size", 0, "WxH",
         QStringLiteral("%1 (default %2)")
             .arg(Choices(kSizes, SizeName), SizeName(RunSettings().FrameSize)),
         [](CommandOptions& o, const std::string& v) {
             o.settings.FrameSize = ChoiceOf(kSizes, SizeName, v, "size", "size");
         }},
        {"depth", 0, "BITS",
         QStringLiteral("bits per pixel, %1 (default %2)")
             .arg(Choices(kDepths, DepthName), DepthName(RunSettings().ColourDepth)),
         [](CommandOptions& o, const std::string& v) {
             o.settings.ColourDepth = ChoiceOf(kDepths, DepthName, v, "depth", "depth");
         }},
        {"output", 0, "DIR",
         QStringLiteral("folder of the dated tree, made when missing\n(default: beside the "
                        "program; ~/dayframes when\ninstalled system-wide, in /usr/bin)"),
         [](CommandOptions& o, const std::string& v) {
             // An empty `output` stands for the folder beside the program, so an empty value has
             // to be refused here rather than stored.
             if (v.empty()) throw UsageError{Cli::tr("invalid folder '' for '--output'")};
             o.output = v;
         }},
        {"caption-face", 0, "FACE",
         OneOf(ValueNames(kFaceNames)) +
             QStringLiteral(": the face of the captions\n(default: by the locale, as the window)"),
         [](CommandOptions& o, const std::string& v) {
             o.captionFace = NamedValue(v, "caption-face", "face", kFaceNames);
         }},
        {"live", 0, nullptr,
         QStringLiteral("record today like a camera: each frame when the\nclock reaches it, its "
                        "name appearing only once whole"),
         [](CommandOptions& o, const std::string&) { o.live = true; }},
        {"format", 0, "FORMAT",
         OneOf(ValueNames(kFormatNames)) +
             QStringLiteral(": how each frame is stored\n(default bmp, as the window does)"),
         [](CommandOptions& o, const std::string& v) {
             o.run.fileFormat = NamedValue(v, "format", "format", kFormatNames);
         }},
        {"quality", 0, "Q",
         QStringLiteral("JPEG quality, 1 to 100 (default %1)").arg(kDefaultJpegQuality),
         [](CommandOptions& o, const std::string& v) {
             o.run.quality = NumberOption(v, "quality", 1, 100, "quality");
             // Only noted, not judged: --format may be applied after this row, so the two are
             // compared once all rows have run. When --chroma is given as well, the one applied
             // last is named in the error.
             o.jpegOnly = "quality";
         }},
        {"chroma", 0, "SAMPLING",
         OneOf(ValueNames(kChromaNames)) +
             QStringLiteral(": JPEG's colour for each 2 x 2 pixels, as\ncameras store it "
                            "(default), or for every pixel,\nso that the 1-pixel grid stays "
                            "sharp"),
         [](CommandOptions& o, const std::string& v) {
             o.run.chroma = NamedValue(v, "chroma", "sampling", kChromaNames);
             o.jpegOnly = "chroma";
         }},
        {"jobs", 0, "N",
         QStringLiteral("writers, each taking whole folders, and threads\nthat "
                        "paint and encode JPEG or PNG frames;\n1 to 64 (default: from the cores "
                        "and the format;\n--verbose says)"),
         [](CommandOptions& o, const std::string& v) {
             o.run.jobs = NumberOption(v, "jobs", 1, 64, "number of jobs");
             // Tells a number that was asked for from the value run.jobs starts with.
             o.jobsGiven = true;
         }},
        {"names", 0, "PATTERN",
         QStringLiteral("each frame's path under --output: strftime's %Y %y\n%m %d %j %H %M %S "
                        "%s %z %Z %%, %N or %5N the frame's\nnumber, '/' between up to 8 folder "
                        "levels; the\nformat's extension added (default: yymmdd/yymmddHH/\n"
                        "yymmddHHMMSS)"),
         [](CommandOptions& o, const std::string& v) {
             // Refused at once, because later an empty `names` means the default tree. Other
             // patterns are parsed in ParseCommandOptions(), when the format and the character set
             // are settled.
             if (v.empty())
                 throw UsageError{NamePatternRefusal(v, QStringLiteral("an empty pattern"))};
             o.names = v;
         }},
        {"names-charset", 0, "SET",
         OneOf(ValueNames(kCharsetNames)) +
             QStringLiteral(": the bytes --names may put in a\nname besides '/' "
                        "(default portable: A-Z a-z 0-9\n. _ -)"),
         [](CommandOptions& o, const std::string& v) {
             o.namesCharset = NamedValue(v, "names-charset", "set", kCharsetNames);
         }},
        {"utc", 0, nullptr,
         QStringLiteral("stamps, names, captions and file times in UTC, not\nthe local zone "
                        "(today, too, is UTC's)"),
         [](CommandOptions& o, const std::string&) { o.utc = true; }},
        {"mtime", 0, "WHEN",
         OneOf(ValueNames(kTimeNames)) +
             QStringLiteral(": each frame's file time, the time it\nis written (default) or its "
                            "stamp, in local time"),
         [](CommandOptions& o, const std::string& v) {
             o.run.fileTimes = NamedValue(v, "mtime", "time", kTimeNames);
         }},
        {"off", 0, "HH:MM-HH:MM",
         QStringLiteral("the camera off in that span of each day, its end\nexcluded; may be "
                        "given again"),
         [](CommandOptions& o, const std::string& v) { o.run.gaps.off.push_back(SpanOf(v)); }, true},
        {"drop", 0, "P",
         QStringLiteral("leave out each frame with a chance of P percent,\n0 to 100 (default 0): "
                        "the same ones for a --seed"),
         [](CommandOptions& o, const std::string& v) {
             o.run.gaps.dropPercent = NumberOption(v, "drop", 0, 100, "percentage");
         }},
        {"seed", 0, "N",
         QStringLiteral("which frames --drop leaves out, 0 to 4294967295\n(default 0)"),
         [](CommandOptions& o, const std::string& v) { o.run.gaps.seed = SeedOf(v); }},
        {"manifest", 0, "FILE",
         QStringLiteral("a CSV row for each stamp: its path, stamp, bytes\nand written, off, "
                        "dropped or skipped (-: stdout);\nwith --estimate, planned, off or "
                        "dropped"),
         [](CommandOptions& o, const std::string& v) {
             // An empty `manifest` means that none is wanted, so storing an empty value would drop
             // the option without a word.
             if (v.empty()) throw UsageError{Cli::tr("invalid file '' for '--manifest'")};
             o.manifest = v;
         }},
        {"yes", 'y', nullptr, QStringLiteral("answer the confirmation with yes"),
         [](CommandOptions& o, const std::string&) { o.yes = true; }},
        {"estimate", 0, nullptr, QStringLiteral("print the summary and write nothing"),
         [](CommandOptions& o, const std::string&) { o.estimate = true; }},
        {"verbose", 0, nullptr, QStringLiteral("say how many writers and encoders the run takes"),
         [](CommandOptions& o, const std::string&) { o.verbose = true; }},
        {"help", 'h', nullptr, QStringLiteral("show this help"),
         [](CommandOptions& o, const std::string&) { o.help = true; }},
        // -v was --version until 1.1.0, kept one release with a note: GNU's -v is --verbose.
        {"version", 'V', nullptr, QStringLiteral("show the version"),
         [](CommandOptions& o, const std::string& v) {
             o.version = true;
             // The option takes no argument, so a value that is not empty marks the old letter -v.
             // The || keeps the mark once set: "-v -V" still counts as the old name.
             o.oldVersionName = o.oldVersionName || !v.empty();
         },
         false, 'v'},
    };
}

}  // namespace

const std::vector<OptionRow<CommandOptions>>& ProgramOptions() {
    // Built on the first call and unchanged afterwards, so references and row indexes into it stay
    // good for the whole run.
    static const std::vector<Row> rows = [] {
        std::vector<Row> rows = MakeProgramOptions();
        // After --manifest, before --yes.
        std::vector<Row> upload = UploadOptionRows();
        // The place is found by name, so rows can be moved freely. If no row were called "yes",
        // the loop would stop at the end and the upload rows would come last in the help.
        auto at = rows.begin();
        while (at != rows.end() && QLatin1String(at->name) != QLatin1String("yes")) ++at;
        rows.insert(at, upload.begin(), upload.end());
        return rows;
    }();
    return rows;
}

CommandOptions ParseCommandOptions(const std::vector<std::string>& arguments, const QDate& today) {
    const std::vector<Row>& rows = ProgramOptions();
    // Each pair's index counts into `rows`, so the names handed to the reader and the rows applied
    // below must come from the same vector, in the same order.
    const auto values = ReadOptions(NamesOf(rows), arguments);

    CommandOptions options;
    // --help and --version answer whatever else is given.
    for (const auto& [index, value] : values) {
        const QLatin1String name(rows[index].name);
        // Only these two rows run in the first pass, so "--date nonsense --help" shows the help
        // and not an error about the date.
        if (name == QLatin1String("help") || name == QLatin1String("version"))
            rows[index].apply(options, value);
    }
    // Leaves before the date is set or another value is converted. A caller must look at `help`
    // and `version` first and not use the other fields when one is set.
    if (options.help || options.version) return options;

    // Has to come before the rows are applied: --date overwrites it, and set afterwards it would
    // wipe out the date given.
    options.settings.RunDate = today;
    for (const auto& [index, value] : values) rows[index].apply(options, value);
    RunSettings& s = options.settings;
    // Giving today's own date with --live is allowed; only another date is refused. `today` comes
    // from the caller, so both sides use the same idea of the day.
    if (options.live && s.RunDate != today) {
        throw UsageError{Cli::tr("'--live' records today (%1), not %2")
                             .arg(today.toString(Qt::ISODate), s.RunDate.toString(Qt::ISODate))};
    }
    // Dates take four figures of the year, in --date, the captions and the manifest's stamps.
    if (const qint64 left = s.RunDate.daysTo(kLastRunDate) + 1; options.run.days > left) {
        // The start date counts too, hence the + 1 in `left`: with 9999-12-31 as the last date, a
        // start on 9999-12-30 leaves 1 + 1 = 2 dates, and --days 3 ends here.
        throw UsageError{
            Cli::tr("invalid number of days '%1' for '--days' (1 to %2 from %3)")
                .arg(options.run.days)
                .arg(left)
                .arg(s.RunDate.toString(Qt::ISODate))};
    }
    // Asked of BMP or PNG frames, it would change nothing: a mistake, not a no-op.
    if (options.jpegOnly && options.run.fileFormat != FrameFileFormat::Jpeg) {
        // The + 1 steps over the dot that begins the extension, so ".png" is named as "png".
        throw UsageError{Cli::tr("'--%1' is for JPEG frames, not %2 (--format jpeg)")
                             .arg(QLatin1String(options.jpegOnly),
                                  QLatin1String(ExtensionOf(options.run.fileFormat) + 1))};
    }
    if (!options.names.empty()) {
        QString problem;
        // Needs the final format and character set, so it waits until all rows have run, whatever
        // order the options came in. A `problem` still empty afterwards means the pattern was
        // accepted.
        options.namePattern = NamePattern::Parse(options.names, ExtensionOf(options.run.fileFormat),
                                                 options.namesCharset, problem);
        if (!problem.isEmpty()) throw UsageError{NamePatternRefusal(options.names, problem)};
    }
    // Sees the options with all rows applied and the name pattern parsed, but before --live moves
    // the end hour.
    CheckUploadChoice(options);
    // An end hour typed with --live is kept, even one equal to the usual default.
    if (options.live && !options.endGiven)
        s.EndHour = kSettingRanges[kEndHourNumber].scriptUpper;  // on to midnight
    return options;
}

// Answers from the tables that parsing uses, so a listed value is one the option takes. An option
// with free values and an unknown name both give an empty list. The names tested repeat those of
// the rows: an option renamed in the table must be renamed here too.
QStringList OptionValues(const char* name) {
    const QLatin1String option(name);
    if (option == QLatin1String("size")) return ChoiceNames(kSizes, SizeName);
    if (option == QLatin1String("depth")) return ChoiceNames(kDepths, DepthName);
    if (option == QLatin1String("caption-face")) return ValueNames(kFaceNames);
    if (option == QLatin1String("format")) return ValueNames(kFormatNames);
    if (option == QLatin1String("mtime")) return ValueNames(kTimeNames);
    if (option == QLatin1String("names-charset")) return ValueNames(kCharsetNames);
    if (option == QLatin1String("chroma")) return ValueNames(kChromaNames);
    // Written out by hand, unlike the lists above, so it has to be kept in step with the values
    // the upload row takes.
    if (option == QLatin1String("upload-mode"))
        return {QStringLiteral("rename"), QStringLiteral("straight")};
    return {};
}
