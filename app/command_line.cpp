/*
 * Turns argument strings into a run of frames reported on the terminal and ended with an exit
 * status. ReadOptions collects the raw values, ParseOptions checks them into Options, and Run
 * makes the output folder, asks for confirmation and writes the frames. Mistakes travel as
 * exceptions up to RunCommandLine, which prints them and picks the status. The signal handler and
 * the run share one flag, g_stopSignal, which SignalGuard clears before parsing starts and which
 * the run polls through a callback.
 */
#include "command_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <csignal>
#include <map>
#include <optional>

#include "application.h"
#include "executable.h"
#include "failure.h"
#include "font_faces.h"
#include "output_names.h"

namespace {

// Upper limit of --days; near the last run date ParseOptions lowers it further.
constexpr int kMaxDays = 366;
constexpr int kHelpColumn = 28;     // where the options' texts start in --help

// The stop signals: each ends a run after the frame being written, as Ctrl+C does.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
// 0 until a signal is caught, then the number of the latest one. This is the type that the
// standard lets a signal handler write.
volatile std::sig_atomic_t g_stopSignal = 0;

// Only stores the number: the frame in progress is finished by the normal code, which looks at the
// flag later.
void OnStopSignal(int signal) { g_stopSignal = signal; }

// Holds the signal handling for the length of one RunCommandLine call and then puts back what the
// caller had, so a call leaves no handlers behind.
class SignalGuard {
public:
    SignalGuard() {
        // A number left from an earlier call would stop this run at once. It is cleared before the
        // handlers go in, so a signal arriving just after them is not lost.
        g_stopSignal = 0;
        struct sigaction action {};
        // sa_flags stays 0, without SA_RESTART, so a blocking read from a terminal fails with
        // EINTR instead of going on waiting after the signal.
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &action, &m_previous[i]);
        // A reader of standard output that went away is an output error, not the end of the
        // program in the middle of a frame.
        struct sigaction ignore {};
        // With SIGPIPE ignored, such a write fails with EPIPE instead, an error the program can
        // report.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &m_previousPipe);
    }
    ~SignalGuard() {
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
            sigaction(kStopSignals[i], &m_previous[i], nullptr);
        sigaction(SIGPIPE, &m_previousPipe, nullptr);
    }
    // A copy would put the old handlers back while the original still counts on its own.
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    // Entry i belongs to kStopSignals[i]; both loops rely on the shared order.
    struct sigaction m_previous[std::size(kStopSignals)]{};
    struct sigaction m_previousPipe {};
};

enum class Opt {
    Help,
    Version,
    Yes,
    Estimate,
    Live,
    Date,
    Days,
    Start,
    End,
    Interval,
    Size,
    Depth,
    Output,
    CaptionFace
};

// One option as parser and --help both see it; the name is stored without its dashes.
struct OptionRow {
    Opt id;
    const char* name;
    char shortName;       // 0: none
    const char* argName;  // nullptr: a flag
};

// The order here is the order in --help. A new row also needs an Opt value, a text in OptionHelp
// and its reading in ParseOptions. A new name can make a shortened one ambiguous: --d already fits
// date, days and depth.
constexpr OptionRow kOptions[] = {
    {Opt::Date, "date", 0, "YYYY-MM-DD"},    {Opt::Days, "days", 0, "N"},
    {Opt::Start, "start", 0, "H"},           {Opt::End, "end", 0, "H"},
    {Opt::Interval, "interval", 0, "S"},     {Opt::Size, "size", 0, "WxH"},
    {Opt::Depth, "depth", 0, "BITS"},        {Opt::Output, "output", 0, "DIR"},
    {Opt::CaptionFace, "caption-face", 0, "FACE"},
    {Opt::Live, "live", 0, nullptr},         {Opt::Yes, "yes", 'y', nullptr},
    {Opt::Estimate, "estimate", 0, nullptr}, {Opt::Help, "help", 'h', nullptr},
    {Opt::Version, "version", 'v', nullptr},
};

// Takes its limits from the same table row that Setting checks against, so the help and the check
// cannot drift apart.
QString Range(SettingNumber n) {
    const SettingRange& r = kSettingRanges[n];
    return QStringLiteral("%1 to %2 (default %3)").arg(r.lower).arg(r.scriptUpper).arg(r.initial);
}

// A newline in a text starts a continuation line, which HelpText indents to the text column. The
// switch has no default, so a compiler can warn when an Opt value has no text.
QString OptionHelp(Opt id) {
    switch (id) {
        case Opt::Date:
            return QStringLiteral("date of the frames (default: today)");
        case Opt::Days:
            return QStringLiteral("that many dates from --date, 1 to %1 (default 1)").arg(kMaxDays);
        case Opt::Start:
            return QStringLiteral("first hour, ") + Range(kStartHourNumber);
        case Opt::End:
            return QStringLiteral("hour to stop before, ") + Range(kEndHourNumber) +
                   QStringLiteral(";\n24 is midnight, the default of --live");
        case Opt::Interval:
            return QStringLiteral("seconds between frames, ") + Range(kIntervalNumber);
        case Opt::Size:
            return QStringLiteral("320x240 or 640x480 (default 320x240)");
        case Opt::Depth:
            return QStringLiteral("bits per pixel, 24 or 32 (default 24)");
        case Opt::Output:
            return QStringLiteral(
                "folder of the dated tree (default: beside the\nprogram); made "
                "when missing");
        case Opt::CaptionFace:
            return QStringLiteral(
                "japanese or western: the face of the captions\n(default: by the locale, as "
                "the window)");
        case Opt::Live:
            return QStringLiteral(
                "record today like a camera: each frame when the\nclock reaches "
                "it, its name appearing only once whole");
        case Opt::Yes:
            return QStringLiteral("answer the confirmation with yes");
        case Opt::Estimate:
            return QStringLiteral("print the summary and write nothing");
        case Opt::Help:
            return QStringLiteral("show this help");
        case Opt::Version:
            return QStringLiteral("show the version");
    }
    return {};
}

QString HelpText(const QString& program) {
    QString text = QStringLiteral(
                       "Usage: %1 [OPTION]...\n"
                       "Writes time-stamped BMP frames into yymmdd/yymmddHH/yymmddHHMMSS.bmp, as "
                       "the\nwindow does, without one. Without options it opens its window.\n\n")
                       .arg(program);
    for (const OptionRow& row : kOptions) {
        // The six spaces are as wide as "  -y, ", which keeps the long names in one column.
        QString left = row.shortName ? QStringLiteral("  -%1, ").arg(QLatin1Char(row.shortName))
                                     : QStringLiteral("      ");
        left += QStringLiteral("--") + QLatin1String(row.name);
        if (row.argName) left += u'=' + QLatin1String(row.argName);
        const QStringList help = OptionHelp(row.id).split(u'\n');
        // leftJustified pads but does not cut, so a left part of 28 characters or more would run
        // into its text. The longest now, --caption-face=FACE with its indent, takes 25.
        text += left.leftJustified(kHelpColumn) + help.first() + u'\n';
        for (const QString& more : help.mid(1)) text += QString(kHelpColumn, u' ') + more + u'\n';
    }
    text += QStringLiteral(
        "\nThe run takes the window's checks: the end hour after the start hour, and\n"
        "500 MB left free on the disk of --output after it. Ctrl+C, SIGTERM and SIGHUP\n"
        "end it after the frame being written.\n\n"
        "Exit status:\n"
        "  0    done, or the estimate shown\n"
        "  1    the run failed, or its output could not be written; what was written\n"
        "       stays, every frame whole\n"
        "  2    bad usage, or an --output that cannot be used; nothing written\n"
        "  3    refused: the hours, the free space, nothing left to record, or the\n"
        "       confirmation declined or not possible\n"
        "  128+N  stopped by signal N (130 Ctrl+C, 143 SIGTERM, 129 SIGHUP); the frames\n"
        "       written so far stay, every one whole\n");
    return text;
}

// A mistake in the options, GNU style: the message, then where to read more.
struct UsageError {
    QString text;
};

// An --output that cannot be used; no usage hint follows it.
struct OutputRefused {
    QString text;
};

QString Quoted(const std::string& bytes) { return u'\'' + PathText(bytes) + u'\''; }

// The caption face a run asks for.
enum class CaptionFaceChoice { ByLocale, Japanese, Western };

// The checked result of the command line; a default stands for an option that was not given. When
// help or version is set, the other members have not been read from the arguments.
struct Options {
    RunSettings settings;
    CaptionFaceChoice captionFace = CaptionFaceChoice::ByLocale;
    int days = 1;
    bool live = false;
    bool endGiven = false;
    std::string output;  // bytes as given; empty: beside the program
    TerminalBoxes::Answer answer = TerminalBoxes::Answer::Ask;
    bool help = false;
    bool version = false;
};

// Finds a row by its exact name or by an unambiguous prefix: "dat" gives date, while "da" fits
// date and days and is refused. An exact name wins at once, even if a longer name begins with it.
// An empty name, as from "--=x", is a prefix of all rows and so ambiguous. `typed` is the option
// with its dashes, for the message.
const OptionRow& LongOption(const std::string& name, const std::string& typed) {
    const OptionRow* found = nullptr;
    QStringList candidates;
    for (const OptionRow& row : kOptions) {
        if (name == row.name) return row;
        if (std::string_view(row.name).substr(0, name.size()) == name) {
            found = &row;
            candidates << QStringLiteral("'--%1'").arg(QLatin1String(row.name));
        }
    }
    if (candidates.size() == 1) return *found;
    if (candidates.isEmpty())
        throw UsageError{QStringLiteral("unrecognized option ") + Quoted(typed)};
    throw UsageError{QStringLiteral("option %1 is ambiguous; possibilities: %2")
                         .arg(Quoted(typed), candidates.join(u' '))};
}

// The value of one number option, within its range.
int Number(const std::string& value, const char* option, int low, int high, const char* what) {
    // Three digits at most, so toInt cannot overflow. Text of another shape, the empty string
    // included, becomes -1, which is refused as out of range as long as `low` is not negative.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString text = PathText(value);
    const int n = digits.match(text).hasMatch() ? text.toInt() : -1;
    if (n < low || n > high) {
        throw UsageError{QStringLiteral("invalid %1 %2 for '--%3' (%4 to %5)")
                             .arg(QLatin1String(what), Quoted(value), QLatin1String(option))
                             .arg(low)
                             .arg(high)};
    }
    return n;
}

std::uint8_t Setting(const std::string& value, SettingNumber n, const char* what) {
    const SettingRange& r = kSettingRanges[n];
    // The range check comes first, so the cast loses nothing while scriptUpper is at most 255.
    return static_cast<std::uint8_t>(Number(value, r.option, r.lower, r.scriptUpper, what));
}

QDate DateOf(const std::string& value) {
    static const QRegularExpression shape(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QString text = PathText(value);
    // The pattern fixes the number of digits, and Qt then checks the calendar: 2023-02-30 has the
    // right shape but gives an invalid date.
    const QDate date = shape.match(text).hasMatch()
                           ? QDate::fromString(text, QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid() || date < kFirstRunDate || date > kLastRunDate)
        throw UsageError{
            QStringLiteral("invalid date %1 for '--date' (YYYY-MM-DD)").arg(Quoted(value))};
    return date;
}

// The options given, each with its value ("" for a flag; the last one given counts), as GNU's
// getopt_long reads them: --name VALUE, --name=VALUE, an unambiguous prefix of a name, bundled
// short flags, and "--" before operands (of which there are none).
std::map<Opt, std::string> ReadOptions(const std::vector<std::string>& arguments) {
    std::map<Opt, std::string> values;
    bool operands = false;
    // Starts at 1 because element 0 is the program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // A lone "-" is shorter than two characters and counts as an operand, as does anything
        // after "--". The first operand ends the parsing.
        if (operands || arg.size() < 2 || arg[0] != '-') {
            throw UsageError{QStringLiteral("extra operand ") + Quoted(arg)};
        }
        if (arg == "--") {
            operands = true;
            continue;
        }
        // One dash: each following character is a flag of its own, so -yh sets yes and help. The
        // rows with a short name take no argument; one that did would get an empty value here.
        if (arg[1] != '-') {
            for (const char c : arg.substr(1)) {
                const OptionRow* row = nullptr;
                for (const OptionRow& r : kOptions) row = r.shortName == c ? &r : row;
                if (!row)
                    throw UsageError{QStringLiteral("invalid option -- ") +
                                     Quoted(std::string(1, c))};
                values[row->id] = {};
            }
            continue;
        }
        const std::size_t equals = arg.find('=');
        // Without "=" the count is npos and the rest is taken. In "--days=3" the "=" is at index
        // 6, so 6 - 2 = 4 characters give "days".
        const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
        const OptionRow& row = LongOption(name, arg.substr(0, equals));
        // Messages from here on show the full name, even when a prefix was typed.
        const std::string shown = std::string("--") + row.name;
        if (!row.argName) {
            if (equals != std::string::npos)
                throw UsageError{QStringLiteral("option '%1' doesn't allow an argument")
                                     .arg(QString::fromStdString(shown))};
            values[row.id] = {};
            continue;
        }
        if (equals != std::string::npos) {
            // Splits at the first "=" only, so a value may hold more of them. "--output=" gives an
            // empty value, which ParseOptions refuses.
            values[row.id] = arg.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is the value whatever it looks like: "--output --yes" names a
            // folder "--yes" and does not answer the question. The increment keeps the loop from
            // reading it again as an option.
            values[row.id] = arguments[++i];
        } else {
            throw UsageError{QStringLiteral("option '%1' requires an argument")
                                 .arg(QString::fromStdString(shown))};
        }
    }
    return values;
}

// Checks the collected values in a fixed order, not in the order typed, so with several bad values
// the first check here decides the message. Mistakes in the form of the options have already been
// thrown by ReadOptions.
Options ParseOptions(const std::vector<std::string>& arguments, const CommandLineContext& context) {
    std::map<Opt, std::string> values = ReadOptions(arguments);
    Options options;
    const auto given = [&](Opt id) { return values.count(id) > 0; };
    options.help = given(Opt::Help);
    options.version = given(Opt::Version);
    // Returns before the values are checked: --help beside a bad --date still shows the help, but
    // beside an unknown option it does not.
    if (options.help || options.version) return options;

    RunSettings& s = options.settings;
    options.live = given(Opt::Live);
    s.RunDate = given(Opt::Date) ? DateOf(values[Opt::Date]) : context.today();
    // An explicit --date is accepted with --live when it names today.
    if (options.live && s.RunDate != context.today()) {
        throw UsageError{
            QStringLiteral("'--live' records today (%1), not %2")
                .arg(context.today().toString(Qt::ISODate), s.RunDate.toString(Qt::ISODate))};
    }
    if (given(Opt::Days))
        options.days = Number(values[Opt::Days], "days", 1, kMaxDays, "number of days");
    // The tree names a date by its last two digits of the year: past 9999 they would repeat.
    if (const qint64 left = s.RunDate.daysTo(kLastRunDate) + 1; options.days > left) {
        // `left` counts the first date too: from kLastRunDate itself it is 0 + 1 = 1, so only a
        // single day fits.
        throw UsageError{QStringLiteral("invalid number of days %1 for '--days' (1 to %2 from %3)")
                             .arg(Quoted(values[Opt::Days]))
                             .arg(left)
                             .arg(s.RunDate.toString(Qt::ISODate))};
    }
    if (given(Opt::Start)) s.StartHour = Setting(values[Opt::Start], kStartHourNumber, "hour");
    options.endGiven = given(Opt::End);
    if (options.endGiven) {
        s.EndHour = Setting(values[Opt::End], kEndHourNumber, "hour");
    } else if (options.live) {
        s.EndHour = kSettingRanges[kEndHourNumber].scriptUpper;  // on to midnight
    }
    if (given(Opt::Interval))
        s.IntervalSeconds = Setting(values[Opt::Interval], kIntervalNumber, "interval");
    if (given(Opt::Size)) {
        // Lower case first, so that 640X480 is taken as well.
        const QString size = PathText(values[Opt::Size]).toLower();
        if (size == u"320x240") {
            s.FrameSize = FrameSizeChoice::Size320x240;
        } else if (size == u"640x480") {
            s.FrameSize = FrameSizeChoice::Size640x480;
        } else {
            throw UsageError{QStringLiteral("invalid size %1 for '--size' (320x240 or 640x480)")
                                 .arg(Quoted(values[Opt::Size]))};
        }
    }
    if (given(Opt::Depth)) {
        const std::string& depth = values[Opt::Depth];
        if (depth == "24") {
            s.ColourDepth = ColourDepthChoice::Bits24;
        } else if (depth == "32") {
            s.ColourDepth = ColourDepthChoice::Bits32;
        } else {
            throw UsageError{
                QStringLiteral("invalid depth %1 for '--depth' (24 or 32)").arg(Quoted(depth))};
        }
    }
    if (given(Opt::Output)) {
        options.output = values[Opt::Output];
        // Run reads an empty output as "not given" and would use the program's folder, so an empty
        // value must not get through.
        if (options.output.empty())
            throw UsageError{QStringLiteral("invalid folder '' for '--output'")};
    }
    if (given(Opt::CaptionFace)) {
        const std::string& face = values[Opt::CaptionFace];
        if (face == "japanese") {
            options.captionFace = CaptionFaceChoice::Japanese;
        } else if (face == "western") {
            options.captionFace = CaptionFaceChoice::Western;
        } else {
            throw UsageError{
                QStringLiteral("invalid face %1 for '--caption-face' (japanese or western)")
                    .arg(Quoted(face))};
        }
    }
    // With both --yes and --estimate, the estimate wins because it is assigned last: nothing is
    // written.
    if (given(Opt::Yes)) options.answer = TerminalBoxes::Answer::Yes;
    if (given(Opt::Estimate)) options.answer = TerminalBoxes::Answer::EstimateOnly;
    return options;
}

// The --output folder, its bytes as given, made when missing before anything is asked; the
// folders made for it are removed again when the run does not go ahead.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& path) : m_path(Absolute(path)) {
        struct stat info;
        // lstat looks at the name itself, so a link that leads nowhere counts as present and is
        // refused by the stat below, instead of reaching Make as a missing folder.
        if (lstat(m_path.c_str(), &info) == 0) {
            if (stat(m_path.c_str(), &info) != 0)
                Refuse(path, QStringLiteral("a dangling symbolic link"));
            if (!S_ISDIR(info.st_mode)) Refuse(path, SystemErrorText(ENOTDIR));
            // Creating entries in a folder takes both write and search permission.
            if (access(m_path.c_str(), W_OK | X_OK) != 0) Refuse(path, SystemErrorText(errno));
            return;
        }
        // errno is still the one from lstat. Only a missing name, or a missing folder above it,
        // goes on to Make; a parent that is a file or cannot be searched is refused.
        if (errno != ENOENT) Refuse(path, SystemErrorText(errno));
        Make(path);
    }

    // Keeps the folders made for the run.
    void Keep() { m_made.clear(); }
    ~OutputFolder() {
        // Deepest first, because rmdir removes only empty folders. One that has been given other
        // contents meanwhile stays.
        for (auto made = m_made.rbegin(); made != m_made.rend(); ++made) rmdir(made->c_str());
    }
    // A copy would remove the same folders when it is destroyed, even after Keep on the original.
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Ends in '/', as the programFolder that Run uses in its place does.
    std::string Root() const { return m_path + '/'; }

private:
    // Anchors a relative path to the current folder and drops trailing slashes: "frames/" typed in
    // /srv becomes /srv/frames. The slashes matter to the constructor, since lstat follows a link
    // whose name ends in one. The path must not be empty, which ParseOptions ensures.
    static std::string Absolute(const std::string& path) {
        std::string absolute = path;
        if (path[0] != '/') {
            // With a null buffer getcwd allocates the result, hence the free below. If it fails,
            // the path stays relative to ".".
            char* here = getcwd(nullptr, 0);
            absolute = std::string(here ? here : ".") + '/' + path;
            std::free(here);
        }
        while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
        return absolute;
    }

    [[noreturn]] static void Refuse(const std::string& path, const QString& reason) {
        throw OutputRefused{
            QStringLiteral("cannot use %1 for '--output': %2").arg(Quoted(path), reason)};
    }

    void Make(const std::string& typed) {
        // Each missing folder from the top, so that each made can be removed again.
        for (std::size_t at = 1; at <= m_path.size(); ++at) {
            // Stops at each '/' after the first character and at the end: /a/b gives /a at 2 and
            // /a/b at 4.
            if (at < m_path.size() && m_path[at] != '/') continue;
            const std::string folder = m_path.substr(0, at);
            if (mkdir(folder.c_str(), 0777) == 0) {
                m_made.push_back(folder);
                continue;
            }
            // Saved at once, because the stat below may overwrite errno.
            const int error = errno;
            struct stat info;
            // An existing folder is the normal case for the upper levels; stat follows links, so a
            // link to a folder counts too.
            if (error == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                continue;
            // A name taken by something other than a folder is reported as "not a directory",
            // which says more than that it exists.
            Refuse(typed, SystemErrorText(error == EEXIST ? ENOTDIR : error));
        }
        // The umask takes bits from 0777, so even a folder just made may not be writable.
        if (access(m_path.c_str(), W_OK | X_OK) != 0) Refuse(typed, SystemErrorText(errno));
    }

    std::string m_path;
    // Parents stand before their children, the order the destructor reverses. Empty after Keep,
    // which leaves it nothing to remove.
    std::vector<std::string> m_made;
};

QString SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return QStringLiteral("Ctrl+C");
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGHUP:
            return QStringLiteral("SIGHUP");
    }
    return QStringLiteral("signal %1").arg(signal);
}

// Standard output lost is a failure, as for the GNU tools.
int Finished(const TerminalStreams& streams, int status) {
    if (const int error = OutputError(streams.out); error != 0) {
        PrintMessage(streams.err, QStringLiteral("write error: ") + SystemErrorText(error));
        return status == kExitDone ? kExitFailed : status;
    }
    return status;
}

// Goes through folder, count, question and run in that order. A return before Keep destroys
// `output` and with it the still empty folders made for the run. Problems with --output and
// failures leave as exceptions.
int Run(const Options& options, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const RunSettings& settings = options.settings;
    std::optional<OutputFolder> output;
    if (!options.output.empty()) output.emplace(options.output);
    const std::string root = output ? output->Root() : context.programFolder();

    // The estimate counts from when it is shown; the run, from when it starts, after the question.
    const std::int64_t liveFrom = options.live ? LiveStart(context.clock) : 0;
    // A live count depends on the moment it starts from, so it is taken over all the days
    // together; otherwise each date has the same number of frames and one count is multiplied.
    const auto count = [&] {
        return options.live ? CountLiveFrames(settings, options.days, liveFrom)
                            : CountFrames(settings) * options.days;
    };
    // Hours in the wrong order, such as 18 to 9, are not reported as nothing left; they go on to
    // ConfirmRun.
    if (options.live && settings.EndHour > settings.StartHour && count() == 0) {
        PrintMessage(streams.err, QStringLiteral("nothing left to record today before %1:00")
                                      .arg(TwoDigitText(settings.EndHour)));
        return kExitRefused;
    }
    TerminalBoxes boxes(streams, options.answer);
    // Each date folder that is there already may lead to a disk of its own: every disk is held
    // to the margin for the frames that go there, by its real figure.
    const RoomQuery room = [&](std::int64_t kbPerFrame, std::int32_t) {
        std::vector<std::string> dateFolders;
        for (int day = 0; day < options.days; ++day)
            dateFolders.push_back(DateFolderPath(root, settings.RunDate.addDays(day)));
        // `day` is the index into dateFolders, so both must count from RunDate in the same order.
        // A live date is counted by itself, as a run of one day, because the first may be partly
        // over.
        const auto framesOfDate = [&](std::size_t day) -> std::int64_t {
            if (!options.live) return CountFrames(settings);
            RunSettings date = settings;
            date.RunDate = settings.RunDate.addDays(int(day));
            return CountLiveFrames(date, 1, liveFrom);
        };
        RunRoom tightest;
        // Marks that `tightest` holds no real disk yet; its initial figures must not take part in
        // the comparison.
        bool first = true;
        for (const RunDisk& disk : RunDisks(root, dateFolders, framesOfDate, context.freeSpace)) {
            const RunRoom here{disk.freeKB, disk.frames * kbPerFrame};
            // Compares what would be left, not what is free: 1000 KB free with 700 needed leaves
            // 300 and is tighter than 900 free with 100 needed, which leaves 800.
            if (first || here.freeKB - here.neededKB < tightest.freeKB - tightest.neededKB)
                tightest = here;
            first = false;
        }
        return tightest;
    };
    const std::optional<std::int32_t> frameCount =
        ConfirmRun(settings, boxes, room, context.locale.decimalPoint(), count);
    if (!frameCount) {
        // Looked at before EstimateShown, so that a signal caught by now decides the status even
        // if the summary was shown.
        if (g_stopSignal != 0) return kExitSignalBase + g_stopSignal;  // at the question
        return boxes.EstimateShown() ? kExitDone : kExitRefused;
    }
    // From here the folders stay even if the run fails or is stopped, because frames may already
    // be in them.
    if (output) output->Keep();

    RegisterFaceSubstitutions();
    RunOptions run;
    run.outputRoot = [root] { return root; };
    run.locale = context.locale;
    run.captionFont =
        options.captionFace == CaptionFaceChoice::ByLocale
            ? CaptionFont(kLayoutPpi, context.locale)
            : CaptionFont(kLayoutPpi, options.captionFace == CaptionFaceChoice::Japanese
                                          ? kJapaneseFace
                                          : kWesternFace);
    run.fileCalls = context.fileCalls;
    run.days = options.days;
    // Reads the flag that OnStopSignal sets; the same flag later gives the signal's name and the
    // exit status.
    run.stopRequested = [] { return g_stopSignal != 0; };
    if (options.live) {
        // Only borrowed: the context must outlive the run, which it does as the caller's object.
        run.live = &context.clock;
        run.liveFrom = liveFrom;
    }
    TerminalRunView view(streams);
    const RunResult result = RunFrames(settings, *frameCount, view, run);
    // Empty outside a live run, so that the placeholder vanishes from the message.
    const QString skipped =
        options.live ? QStringLiteral(", %1 skipped").arg(result.skipped) : QString();
    // The result decides, not the flag: a signal that comes too late to stop the frames leaves a
    // finished run finished.
    if (result.stopped) {
        PrintMessage(streams.err, QStringLiteral("stopped by %1 after %2 of %3 frames%4; those "
                                                 "written stay, every one whole")
                                      .arg(SignalName(g_stopSignal))
                                      .arg(result.written)
                                      .arg(result.planned)
                                      .arg(skipped));
        // SIGTERM is 15, so the status is 128 + 15 = 143, as shells report it.
        return kExitSignalBase + g_stopSignal;
    }
    if (options.live) {
        PrintMessage(streams.err,
                     QStringLiteral("%1 frames written%2").arg(result.written).arg(skipped));
    }
    return kExitDone;
}

}  // namespace

CommandLineContext SystemCommandLineContext() {
    CommandLineContext context;
    context.streams = SystemTerminalStreams();
    // Stored, not called: finding the folder can throw Failure, and Run asks for it only when
    // --output is not given.
    context.programFolder = ExecutableFolder;
    context.freeSpace = SystemFreeSpaceSource();
    context.locale = QLocale::system();
    context.today = QDate::currentDate;
    context.clock = SystemLiveClock();
    return context;
}

void KeepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD changes nothing and fails with EBADF just when the number is not open.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Read-only: what the program prints there fails and is reported.
            const int null = open("/dev/null", O_RDONLY);
            // open returns the lowest free number, which is normally fd itself as the loop goes
            // upwards. Otherwise it is copied to fd and the extra descriptor closed.
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

int RunCommandLine(const std::vector<std::string>& arguments, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const std::string invoked = arguments.empty() ? std::string() : arguments[0];
    // Without a '/' rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept;
    // /usr/bin/tool becomes tool.
    const QString program = PathText(invoked.substr(invoked.rfind('/') + 1));
    // Outside the try block, so that it still holds while the handlers below print their messages.
    SignalGuard stopSignals;
    try {
        const Options options = ParseOptions(arguments, context);
        if (options.help) {
            Print(streams.out, HelpText(program));
            // Lost output counts for the help too: if it could not be written, the status is 1.
            return Finished(streams, kExitDone);
        }
        if (options.version) {
            Print(streams.out,
                  QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion()));
            return Finished(streams, kExitDone);
        }
        return Finished(streams, Run(options, context));
    } catch (const UsageError& e) {
        PrintMessage(streams.err, e.text);
        Print(streams.err, QStringLiteral("Try '%1 --help' for more information.\n").arg(program));
        // Returned without Finished, since parsing has printed nothing to standard output.
        return kExitUsage;
    } catch (const OutputRefused& e) {
        PrintMessage(streams.err, e.text);
        return kExitUsage;
    } catch (const Failure& f) {
        PrintMessage(streams.err, FailureReportText(f.Text()));
        if (!f.Detail().isEmpty()) PrintMessage(streams.err, f.Detail());
        // The status is already a failure; Finished can only add a message about lost output.
        return Finished(streams, kExitFailed);
    }
}
