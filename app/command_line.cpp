#include "command_line.h"

#include <unistd.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <optional>

#include "application.h"
#include "executable.h"
#include "folders.h"
#include "font_faces.h"
#include "free_space.h"
#include "output_names.h"

namespace {

// Without a screen the caption is laid out as on the layout's 96-ppi desktop: 20 pt is 27 px.
constexpr int kPpi = 96;

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

// SIGINT ends the run after the frame being written, not in the middle of it.
class InterruptGuard {
public:
    InterruptGuard() {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptGuard() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    struct sigaction m_previous {};
};

struct Options {
    RunSettings settings;
    QString output;  // empty: beside the program
    TerminalBoxes::Answer answer = TerminalBoxes::Answer::Ask;
};

class UsageError {
public:
    explicit UsageError(QString text) : text(std::move(text)) {}
    QString text;
};

int Number(const QCommandLineParser& parser, const QString& name, int low, int high,
           const QString& what) {
    bool ok = false;
    const QString value = parser.value(name);
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high) {
        throw UsageError(QStringLiteral("--%1: '%2' is not %3 from %4 to %5")
                             .arg(name, value, what)
                             .arg(low)
                             .arg(high));
    }
    return n;
}

QString HelpText(const QCommandLineParser& parser) {
    return parser.helpText() + QStringLiteral(R"(
Without options the program opens its window. With options it runs without one, into
yymmdd/yymmddHH/yymmddHHMMSS.bmp under --output (default: beside the program), after the same
checks: the end hour after the start hour, and 500 MB left free on that disk.

Exit status:
  0    done, or the estimate shown
  1    the run failed; what was written stays
  2    bad usage; nothing written
  3    refused: the hours, the free space, or the confirmation declined or not possible
  130  interrupted (Ctrl+C); the frames written so far stay, every one whole
)");
}

// The nearest entry at or above `path` that exists: a folder yet to be made is measured there.
std::string ExistingAbove(QString path) {
    path = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo::exists(path) && !QFileInfo(path).isRoot()) path = QFileInfo(path).path();
    return path.toStdString();
}

void CheckOutput(const QString& output) {
    const QFileInfo info(output);
    if (info.exists() && !info.isDir())
        throw UsageError(QStringLiteral("--output: '%1' is not a folder").arg(output));
    if (info.isDir()) return;
    const std::string above = ExistingAbove(output);
    const int error = !IsFolder(above)                          ? ENOTDIR
                      : access(above.c_str(), W_OK | X_OK) != 0 ? errno
                                                                  : 0;
    if (error != 0) {
        throw UsageError(QStringLiteral("--output: '%1' cannot be created (%2)")
                             .arg(output, SystemErrorText(error)));
    }
}

std::optional<Options> ParseOptions(const QStringList& arguments, const CommandLineContext& context,
                                    FILE* out) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Writes one day of time-stamped BMP frames, as the window does, without a window."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which this program never passes on.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version."));
    parser.addOptions({
        help,
        version,
        {QStringLiteral("date"), QStringLiteral("Date of the frames (default: today)."),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("start"), QStringLiteral("First hour, 0 to 22 (default 0)."),
         QStringLiteral("H"), QStringLiteral("0")},
        {QStringLiteral("end"), QStringLiteral("Hour to stop before, 1 to 23 (default 1)."),
         QStringLiteral("H"), QStringLiteral("1")},
        {QStringLiteral("interval"), QStringLiteral("Seconds between frames, 1 to 15 (default 15)."),
         QStringLiteral("S"), QStringLiteral("15")},
        {QStringLiteral("size"), QStringLiteral("320x240 or 640x480 (default 320x240)."),
         QStringLiteral("WxH"), QStringLiteral("320x240")},
        {QStringLiteral("depth"), QStringLiteral("Bits per pixel, 24 or 32 (default 24)."),
         QStringLiteral("BITS"), QStringLiteral("24")},
        {QStringLiteral("output"),
         QStringLiteral("Folder to write the dated tree into (default: beside the program); "
                        "made when missing."),
         QStringLiteral("DIR")},
        {QStringLiteral("yes"), QStringLiteral("Answer the confirmation with yes.")},
        {QStringLiteral("estimate"),
         QStringLiteral("Print the frame count, total size and free space; write nothing.")},
    });
    if (!parser.parse(arguments)) throw UsageError(parser.errorText() + " (see --help)");
    if (parser.isSet(help)) {
        std::fputs(HelpText(parser).toLocal8Bit().constData(), out);
        return std::nullopt;
    }
    if (parser.isSet(version)) {
        std::fputs(QStringLiteral("%1 %2\n")
                       .arg(QCoreApplication::applicationName(),
                            QCoreApplication::applicationVersion())
                       .toLocal8Bit()
                       .constData(),
                   out);
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        throw UsageError(QStringLiteral("unexpected argument '%1' (see --help)")
                             .arg(parser.positionalArguments().first()));
    }

    Options options;
    RunSettings& s = options.settings;
    s.RunDate = context.today();
    if (parser.isSet("date")) {
        s.RunDate = QDate::fromString(parser.value("date"), Qt::ISODate);
        if (!s.RunDate.isValid() || s.RunDate.year() < 1) {
            throw UsageError(QStringLiteral("--date: '%1' is not a date of the form YYYY-MM-DD")
                                 .arg(parser.value("date")));
        }
    }
    s.StartHour = static_cast<std::uint8_t>(Number(parser, "start", 0, 22, "an hour"));
    s.EndHour = static_cast<std::uint8_t>(Number(parser, "end", 1, 23, "an hour"));
    s.IntervalSeconds =
        static_cast<std::uint8_t>(Number(parser, "interval", 1, 15, "a number of seconds"));
    const QString size = parser.value("size").toLower();
    if (size == u"320x240") {
        s.FrameSize = FrameSizeChoice::Size320x240;
    } else if (size == u"640x480") {
        s.FrameSize = FrameSizeChoice::Size640x480;
    } else {
        throw UsageError(
            QStringLiteral("--size: '%1' is not 320x240 or 640x480").arg(parser.value("size")));
    }
    const QString depth = parser.value("depth");
    if (depth == u"24") {
        s.ColourDepth = ColourDepthChoice::Bits24;
    } else if (depth == u"32") {
        s.ColourDepth = ColourDepthChoice::Bits32;
    } else {
        throw UsageError(QStringLiteral("--depth: '%1' is not 24 or 32").arg(depth));
    }
    if (parser.isSet("output")) {
        options.output = parser.value("output");
        if (options.output.isEmpty()) throw UsageError(QStringLiteral("--output: no folder given"));
        CheckOutput(options.output);
    }
    if (parser.isSet("yes")) options.answer = TerminalBoxes::Answer::Yes;
    if (parser.isSet("estimate")) options.answer = TerminalBoxes::Answer::EstimateOnly;
    return options;
}

}  // namespace

CommandLineContext SystemCommandLineContext() {
    CommandLineContext context;
    context.streams.inIsTerminal = isatty(STDIN_FILENO) == 1;
    context.streams.errIsTerminal = isatty(STDERR_FILENO) == 1;
    context.programFolder = ExecutableFolder;
    context.freeSpaceKB = [](const std::string& root, const std::string& dateFolder) {
        return FreeSpaceKB(root, dateFolder);
    };
    context.locale = QLocale::system();
    context.today = QDate::currentDate;
    return context;
}

int RunCommandLine(const QStringList& arguments, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    std::optional<Options> options;
    try {
        options = ParseOptions(arguments, context, streams.out);
    } catch (const UsageError& e) {
        PrintMessage(streams.err, e.text);
        return kExitUsage;
    }
    if (!options) return kExitDone;  // help or version shown
    const RunSettings& settings = options->settings;

    try {
        const std::string root =
            options->output.isEmpty()
                ? context.programFolder()
                : QDir(options->output).absolutePath().toStdString() + '/';
        const std::string measured = ExistingAbove(QString::fromStdString(root));
        TerminalBoxes boxes(streams, options->answer);
        const std::optional<std::int32_t> count = ConfirmRun(
            settings, boxes,
            [&] { return context.freeSpaceKB(measured, DateFolderPath(root, settings.RunDate)); },
            context.locale.decimalPoint());
        if (!count) return boxes.EstimateShown() ? kExitDone : kExitRefused;

        if (!options->output.isEmpty() && !QDir().mkpath(options->output)) {
            PrintMessage(streams.err, QStringLiteral("--output: '%1' cannot be created")
                                          .arg(options->output));
            return kExitUsage;
        }
        RegisterFaceSubstitutions();
        InterruptGuard interruptible;
        TerminalRunView view(streams, g_interrupted);
        RunFrames(settings, *count, view,
                  {[root] { return root; }, context.locale, CaptionFont(kPpi, context.locale)});
        return kExitDone;
    } catch (const Interrupted&) {
        PrintMessage(streams.err, QStringLiteral("interrupted; the frames written so far stay"));
        return kExitInterrupted;
    } catch (const Failure& f) {
        PrintMessage(streams.err, FailureReportText(f.Text()));
        return kExitFailed;
    }
}
