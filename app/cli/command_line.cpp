#include "command_line.h"

#include <QCoreApplication>

#include "encode_pool.h"
#include <optional>

#include "executable.h"
#include "failure.h"
#include "font_faces.h"
#include "install_layout.h"
#include "manifest.h"
#include "manifest_file.h"
#include "message_language.h"
#include "options.h"
#include "output_folder.h"
#include "output_names.h"
#include "stop_signals.h"

namespace {

// Every way a run from the command line ends.
enum class Ending {
    Done,
    EstimateShown,
    HoursRefused,
    NothingLeft,
    NoRoom,
    Declined,
    NoTerminal,
    Stopped,  // by a stop signal, at the question or during the run
};

// The one place an ending becomes an exit status, with the line it prints, if any.
int StatusOf(Ending ending, const CommandOptions& options, const TerminalStreams& streams) {
    switch (ending) {
        case Ending::Done:
        case Ending::EstimateShown:
            return kExitDone;
        case Ending::NothingLeft:
            PrintMessage(streams.err,
                         options.live ? QStringLiteral("nothing left to record today before %1:00")
                                            .arg(TwoDigitText(options.settings.EndHour))
                                      : QStringLiteral("nothing to write: every frame of the run "
                                                       "is off or dropped"));
            return kExitRefused;
        case Ending::NoTerminal:
            PrintMessage(streams.err,
                         QStringLiteral("standard input is not a terminal: give --yes to run "
                                        "without asking"));
            return kExitRefused;
        case Ending::HoursRefused:
        case Ending::NoRoom:
        case Ending::Declined:
            return kExitRefused;
        case Ending::Stopped:
            return kExitSignalBase + StopSignals::Received();
    }
    return kExitFailed;
}

Ending EndingOf(Confirmation::Outcome outcome) {
    using Outcome = Confirmation::Outcome;
    switch (outcome) {
        case Outcome::GoAhead:
            return Ending::Done;
        case Outcome::HoursRefused:
            return Ending::HoursRefused;
        case Outcome::NothingLeft:
            return Ending::NothingLeft;
        case Outcome::NoRoom:
            return Ending::NoRoom;
        case Outcome::Declined:
            return Ending::Declined;
        case Outcome::NoTerminal:
            return Ending::NoTerminal;
        case Outcome::EstimateShown:
            return Ending::EstimateShown;
        case Outcome::Stopped:
            return Ending::Stopped;
    }
    return Ending::Declined;
}

// Standard output lost is a failure, as for the GNU tools.
int Finished(const TerminalStreams& streams, int status) {
    if (const int error = OutputError(streams.out); error != 0) {
        PrintMessage(streams.err, QStringLiteral("write error: ") + SystemErrorText(error));
        return status == kExitDone ? kExitFailed : status;
    }
    return status;
}

// Each date folder that is there already may lead to a disk of its own: every disk is held to
// the margin for the frames and folders that go there, by its real figure and its blocks.
RunRoom TightestRoom(const RunSettings& settings, const RunOptions& run, const std::string& root,
                     const FreeSpaceSource& source, std::int64_t frameBytes) {
    std::vector<std::string> dateFolders;
    for (int day = 0; day < run.days; ++day)
        dateFolders.push_back(DateFolderPath(root, settings.RunDate.addDays(day)));
    const auto framesOfDate = [&](std::size_t day) -> std::int64_t {
        return CountDateFrames(settings, run, int(day));
    };
    const int hours = settings.EndHour - settings.StartHour;
    const std::int64_t framesPerHour = CountFrames(settings) / std::max(hours, 1);
    const std::int64_t figureKB = run.fileFormat == FrameFileFormat::Bmp
                                      ? FrameFormatOf(settings).kbPerFrame
                                      : 0;
    RunRoom tightest;
    bool first = true;
    for (const RunDisk& disk : RunDisks(root, dateFolders, framesOfDate, source)) {
        // Never less than the summary's own figure.
        const RunRoom here{disk.freeKB,
                           std::max(NeededKB(disk, frameBytes, hours, framesPerHour),
                                    disk.frames * figureKB)};
        if (first || here.freeKB - here.neededKB < tightest.freeKB - tightest.neededKB)
            tightest = here;
        first = false;
    }
    return tightest;
}

QFont CaptionFontOf(const CommandOptions& options, const QLocale& locale) {
    switch (options.captionFace) {
        case CaptionFaceChoice::Japanese:
            return CaptionFont(kLayoutPpi, kJapaneseFace);
        case CaptionFaceChoice::Western:
            return CaptionFont(kLayoutPpi, kWesternFace);
        case CaptionFaceChoice::ByLocale:
            break;
    }
    return CaptionFont(kLayoutPpi, locale);
}

// The run's settings from the command line's options, to write into `root`.
RunOptions RunOptionsOf(const CommandOptions& options, const CommandLineContext& context,
                        const std::string& root) {
    RunOptions run;
    run.outputRoot = [root] { return root; };
    run.locale = context.locale;
    run.fileCalls = context.fileCalls;
    run.days = options.days;
    run.stopRequested = [] { return StopSignals::Received() != 0; };
    run.gaps = options.gaps;
    run.fileTimes = options.fileTimes;
    run.fileFormat = options.fileFormat;
    run.quality = options.quality;
    run.chroma = options.chroma;
    // BMP keeps one writer, in stamp order, as the window writes, unless told.
    run.jobs = options.jobs > 0                           ? options.jobs
               : options.fileFormat == FrameFileFormat::Bmp ? 1
                                                          : DefaultJobs();
    if (options.live) {
        run.live = &context.clock;
        // The estimate counts from when it is shown; the run, from when it starts, after the
        // question.
        run.liveFrom = LiveStart(context.clock);
    }
    return run;
}

// How the run ended, on standard error: a stop always, a live run's count at its end.
Ending Reported(const RunResult& result, const CommandOptions& options,
                const TerminalStreams& streams) {
    const QString skipped =
        options.live ? QStringLiteral(", %1 skipped").arg(result.skipped) : QString();
    if (result.stopped) {
        PrintMessage(streams.err, QStringLiteral("stopped by %1 after %2 of %3 frames%4; those "
                                                 "written stay, every one whole")
                                      .arg(SignalName(StopSignals::Received()))
                                      .arg(result.written)
                                      .arg(result.planned)
                                      .arg(skipped));
        return Ending::Stopped;
    }
    if (options.live) {
        PrintMessage(streams.err,
                     QStringLiteral("%1 frames written%2").arg(result.written).arg(skipped));
    }
    return Ending::Done;
}

Ending Run(const CommandOptions& options, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const RunSettings& settings = options.settings;
    std::optional<OutputFolder> output;
    if (!options.output.empty()) output.emplace(options.output);
    else if (!context.userFolder.empty()) output.emplace(context.userFolder);
    const std::string root = output ? output->Root() : context.programFolder();
    std::optional<ManifestFile> manifestFile;
    if (!options.manifest.empty()) manifestFile.emplace(options.manifest, streams.out);

    RunOptions run = RunOptionsOf(options, context, root);
    // Standard output holds the manifest alone when it is there.
    TerminalStreams viewStreams = streams;
    if (manifestFile && manifestFile->IsStandardOutput()) viewStreams.out = streams.err;
    TerminalBoxes terminalBoxes(viewStreams, options.Given(),
                                [] { return StopSignals::Received() != 0; });
    // Installed system-wide, the summary says where the tree goes when --output does not.
    std::optional<FolderShownBoxes> withFolder;
    if (options.output.empty() && !context.userFolder.empty())
        withFolder.emplace(terminalBoxes, PathText(context.userFolder).chopped(1));
    EstimateBoxes& boxes =
        withFolder ? static_cast<EstimateBoxes&>(*withFolder) : terminalBoxes;
    const RoomQuery room = [&](std::int64_t frameBytes, std::int32_t) {
        return TightestRoom(settings, run, root, context.freeSpace, frameBytes);
    };
    RegisterFaceSubstitutions();
    run.captionFont = CaptionFontOf(options, context.locale);
    // An encoded frame's size: a bound over every caption of the run.
    std::int64_t encodedBytes = 0;
    if (run.fileFormat != FrameFileFormat::Bmp)
        encodedBytes = EncodedFrameBytes(settings, run, CaptionGlyphs(run.captionFont));
    const Confirmation confirmation =
        ConfirmRun(settings, boxes, room, context.locale.decimalPoint(),
                   [&] { return CountRunFrames(settings, run); }, encodedBytes);
    if (confirmation.outcome == Confirmation::Outcome::EstimateShown && manifestFile) {
        Manifest planned(manifestFile->Keep(), manifestFile->Name(), streams.steadyMs);
        WritePlannedManifest(settings, run, encodedBytes, planned);
    }
    if (!confirmation.GoesAhead()) return EndingOf(confirmation.outcome);
    if (output) output->Keep();
    std::optional<Manifest> manifest;
    if (manifestFile) {
        manifest.emplace(manifestFile->Keep(), manifestFile->Name(), streams.steadyMs);
        run.manifest = &*manifest;
    }

    TerminalRunView view(viewStreams);
    return Reported(RunFrames(settings, view, run), options, streams);
}

}  // namespace

CommandLineContext SystemCommandLineContext() {
    CommandLineContext context;
    context.streams = SystemTerminalStreams();
    context.programFolder = ExecutableFolder;
    try {
        if (const InstallLayout layout = ProgramLayout(); layout.systemWide)
            context.userFolder = layout.outputRoot;
    } catch (const Failure&) {
        // No path to the program: the run says so when it asks for the program's folder.
    }
    context.freeSpace = SystemFreeSpaceSource();
    context.locale = QLocale::system();
    context.messageLocale = MessageLocale();
    context.today = QDate::currentDate;
    context.clock = SystemLiveClock();
    return context;
}

int RunCommandLine(const std::vector<std::string>& arguments, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const std::string invoked = arguments.empty() ? std::string() : arguments[0];
    const QString program = PathText(invoked.substr(invoked.rfind('/') + 1));
    StopSignals stopSignals;
    const MessageLanguage language(context.messageLocale);
    ForgetOutputError(streams.out);
    ForgetOutputError(streams.err);
    try {
        const CommandOptions options = ParseCommandOptions(arguments, context.today());
        if (options.help) {
            Print(streams.out, HelpText(program));
            return Finished(streams, kExitDone);
        }
        if (options.version) {
            Print(streams.out,
                  QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                QCoreApplication::applicationVersion()));
            return Finished(streams, kExitDone);
        }
        const Ending ending = Run(options, context);
        return Finished(streams, StatusOf(ending, options, streams));
    } catch (const UsageError& e) {
        PrintMessage(streams.err, e.text);
        Print(streams.err, QStringLiteral("Try '%1 --help' for more information.\n").arg(program));
        return kExitUsage;
    } catch (const OutputRefused& e) {
        PrintMessage(streams.err, e.text);
        return kExitUsage;
    } catch (const Failure& f) {
        PrintMessage(streams.err, FailureReportText(f.Text()));
        if (!f.Detail().isEmpty()) PrintMessage(streams.err, f.Detail());
        return Finished(streams, kExitFailed);
    }
}
