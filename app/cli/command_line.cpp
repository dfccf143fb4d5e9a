#include "command_line.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <ctime>

#include <optional>

#include "cli_text.h"
#include "executable.h"
#include "failure.h"
#include "font_faces.h"
#include "install_layout.h"
#include "manifest.h"
#include "manifest_file.h"
#include "message_language.h"
#include "name_schedule.h"
#include "options.h"
#include "output_folder.h"
#include "output_names.h"
#include "plan_words.h"
#include "descriptor_budget.h"
#include "program_text.h"
#include "run_plan.h"
#include "run_threads.h"
#include "room_watch.h"
#include "run_room.h"
#include "run_checks.h"
#include "stop_signals.h"
#include "upload_run.h"

namespace {

// The one place an outcome becomes an exit status, with the line it prints, if any.
int StatusOf(RunOutcome outcome, const CommandOptions& options, const TerminalStreams& streams) {
    switch (outcome) {
        case RunOutcome::GoAhead:  // and ran to its end
        case RunOutcome::EstimateShown:
            return kExitDone;
        case RunOutcome::NothingLeft:
            PrintMessage(streams.err,
                         options.live ? Cli::tr("nothing left to record today before %1:00")
                                            .arg(TwoDigitText(options.settings.EndHour))
                                      : Cli::tr("nothing to write: every frame of the run is off or "
                                           "dropped"));
            return kExitRefused;
        case RunOutcome::NoTerminal:
            PrintMessage(streams.err,
                         Cli::tr("standard input is not a terminal: give --yes to run without "
                            "asking"));
            return kExitRefused;
        case RunOutcome::HoursRefused:
        case RunOutcome::NoRoom:
        case RunOutcome::Declined:
            return kExitRefused;
        case RunOutcome::Stopped:
            return kExitSignalBase + StopSignals::Received();
    }
    return kExitFailed;
}

// Standard output lost is a failure, as for the GNU tools.
int Finished(const TerminalStreams& streams, int status) {
    if (const int error = OutputError(streams.out); error != 0) {
        PrintMessage(streams.err, Cli::tr("write error: %1").arg(SystemErrorText(error)));
        return status == kExitDone ? kExitFailed : status;
    }
    return status;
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

// The process's zone is UTC while it lives: the clock's readings, the stamps, their names and
// file times all follow it.
class UtcZone {
public:
    UtcZone() : m_had(qEnvironmentVariableIsSet("TZ")), m_saved(qgetenv("TZ")) {
        qputenv("TZ", "UTC0");
        tzset();
    }
    ~UtcZone() {
        if (m_had) {
            qputenv("TZ", m_saved);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    bool m_had;
    QByteArray m_saved;
};

// The folder levels of the run's names pattern, -1 without one: the live start waits for them.
int PatternLevels(const CommandOptions& options) {
    return options.namePattern.IsEmpty() ? -1 : options.namePattern.FolderLevels();
}

// The run's options as the option rows put them, with where and how from the context, to
// write into `root`.
RunOptions RunOptionsOf(const CommandOptions& options, const CommandLineContext& context,
                        const std::string& root, const UploadSettings* upload,
                        QString& threadsUsed) {
    RunOptions run = options.run;
    run.upload = upload;
    run.names = options.namePattern.IsEmpty() ? nullptr : &options.namePattern;
    run.outputRoot = [root] { return root; };
    run.locale = context.locale;
    run.timeText = [locale = context.streams.locale](const QTime& time) {
        return locale.TimeText(time);
    };
    run.fileCalls = context.fileCalls;
    run.stopRequested = [] { return StopSignals::Received() != 0; };
    // Without --jobs the plan takes the cores; its writers are the plan's either way.
    run.jobs = options.jobsGiven ? options.run.jobs : 0;
    run.writers = upload && !options.live ? options.upload.connections : 0;
    run.cores = context.cores;
    threadsUsed = PlanWords(PlanRun(options.settings, run, SpareDescriptors()), options.live);
    if (options.live) {
        run.live = &context.clock;
        // The estimate counts from when it is shown; the run, from when it starts, after the
        // question.
        run.liveFrom = LiveStart(context.clock, PatternLevels(options));
    }
    return run;
}

// How the run ended, on standard error: a stop always, a live run's count at its end.
RunOutcome Reported(const RunResult& result, const CommandOptions& options,
                const TerminalStreams& streams) {
    QString skipped = options.live ? Cli::tr(", %1 skipped").arg(result.skipped) : QString();
    if (result.rewritten > 0) skipped += Cli::tr(", %1 rewritten").arg(result.rewritten);
    if (result.stopped) {
        PrintMessage(streams.err, Cli::tr("stopped by %1 after %2 of %3 frames%4; those written stay, "
                                     "every one whole")
                                      .arg(SignalName(StopSignals::Received()))
                                      .arg(result.written)
                                      .arg(result.planned)
                                      .arg(skipped));
        return RunOutcome::Stopped;
    }
    if (options.live) {
        PrintMessage(streams.err,
                     Cli::tr("%1 frames written%2").arg(result.written).arg(skipped));
    }
    return RunOutcome::GoAhead;
}

// Where the run's names go: an upload's under the server's folder, nothing made here but the
// manifest; else under the output folder (made when the run goes ahead) or the program's.
std::string RootOf(const CommandOptions& options, const CommandLineContext& context,
                   const std::optional<UploadSettings>& upload, std::optional<OutputFolder>& output) {
    if (upload) return upload->target.folder;
    if (!options.output.empty())
        output.emplace(options.output);
    else if (!context.userFolder.empty())
        output.emplace(context.userFolder);
    return output ? output->Root() : context.programFolder();
}

// What the run after a Yes takes from the checks and the question before it.
struct Answered {
    const std::string& root;
    bool upload;
    ManifestFile* manifestFile;
    std::int64_t encodedBytes;
    const QString& threadsUsed;
    const TerminalStreams& viewStreams;
};

// After a Yes: the manifest, the watch on the disk's room, the run and its report.
RunOutcome RunAnswered(const CommandOptions& options, const CommandLineContext& context,
                       RunOptions& run, const Answered& answered) {
    const TerminalStreams& streams = context.streams;
    const RunSettings& settings = options.settings;
    std::optional<Manifest> manifest;
    if (answered.manifestFile) {
        manifest.emplace(answered.manifestFile->Keep(), answered.manifestFile->Name(),
                         streams.steadyMs, true, context.fileCalls.fdatasync);
        run.manifest = &*manifest;
    }

    const std::int64_t frameBytes = answered.encodedBytes != 0
                                        ? answered.encodedBytes
                                        : BmpFrameBytes(FrameFormatOf(settings));
    std::optional<RoomWatch> room;
    if (!answered.upload) {
        room.emplace(answered.root, DateFoldersOf(settings, run, answered.root),
                     context.freeSpace, frameBytes);
        run.roomLeft = [&room] { return room->RoomForAFrame(); };
    }
    if (options.verbose) PrintMessage(streams.err, answered.threadsUsed);
    TerminalRunView view(answered.viewStreams);
    const RunResult result = RunFrames(settings, view, run);
    if (result.noRoom) {
        ReportNoRoom(settings, result, answered.encodedBytes, room->TightKB(), context.locale,
                     streams);
        // Part-way: a script tells it from a refusal before anything was written.
        PrintMessage(streams.err, Cli::tr("stopped for want of room after %1 of %2 frames; those "
                                          "written stay, every one whole")
                                      .arg(result.written)
                                      .arg(result.planned));
        return RunOutcome::NoRoom;
    }
    return Reported(result, options, streams);
}

RunOutcome Run(const CommandOptions& options, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const RunSettings& settings = options.settings;
    std::optional<UploadSettings> upload;
    if (!options.upload.url.empty()) upload.emplace(UploadSettingsOf(options.upload));
    std::optional<OutputFolder> output;
    const std::string root = RootOf(options, context, upload, output);
    std::optional<ManifestFile> manifestFile;
    if (!options.manifest.empty()) manifestFile.emplace(options.manifest, streams.out);

    if (!options.namePattern.IsEmpty()) CheckNames(options, root);
    CheckFileTimes(options, context, root);
    QString threadsUsed;
    RunOptions run = RunOptionsOf(options, context, root, upload ? &*upload : nullptr, threadsUsed);
    // Standard output holds the manifest alone when it is there.
    TerminalStreams viewStreams = streams;
    if (manifestFile && manifestFile->IsStandardOutput()) viewStreams.out = streams.err;
    TerminalBoxes terminalBoxes(viewStreams, options.Given(),
                                [] { return StopSignals::Received() != 0; });
    // Installed system-wide, the summary says where the tree goes when --output does not.
    std::optional<FolderShownBoxes> withFolder;
    std::optional<UploadShownBoxes> withServer;
    if (upload)
        withServer.emplace(terminalBoxes, upload->target);
    else if (options.output.empty() && !context.userFolder.empty())
        withFolder.emplace(terminalBoxes, PathText(context.userFolder).chopped(1));
    EstimateBoxes& boxes = withServer   ? static_cast<EstimateBoxes&>(*withServer)
                           : withFolder ? static_cast<EstimateBoxes&>(*withFolder)
                                        : terminalBoxes;
    const RoomQuery tightest = [&](std::int64_t frameBytes, std::int32_t frames) {
        if (upload) return ServerRoom((frameBytes + 1023) / 1024 * frames);
        return TightestRoom(settings, run, root, context.freeSpace, frameBytes);
    };
    if (upload && !options.estimate) CheckUploadServer(*upload);
    RegisterFaceSubstitutions();
    run.captionFont = CaptionFontOf(options, context.locale);
    // An encoded frame's size: a bound over every caption of the run.
    std::int64_t encodedBytes = 0;
    if (IsEncoded(run.fileFormat))
        encodedBytes = EncodedFrameBytes(settings, run, CaptionGlyphs(run.captionFont));
    const Confirmation confirmation =
        ConfirmRun(settings, boxes, tightest, SizeStyle(context.locale.decimalPoint(), true),
                   [&] { return CountRunFrames(settings, run); }, encodedBytes);
    if (confirmation.outcome == Confirmation::Outcome::EstimateShown && manifestFile) {
        Manifest planned(manifestFile->Keep(), manifestFile->Name(), streams.steadyMs, true,
                         context.fileCalls.fdatasync);
        WritePlannedManifest(settings, run, encodedBytes, planned);
    }
    if (!confirmation.GoesAhead()) return confirmation.outcome;
    // Asked: counted again from the answer on, and nothing may be left by then. With --yes the
    // run starts at the instant the summary counted from.
    if (options.live && options.Given() == TerminalBoxes::Given::Ask) {
        run.liveFrom = LiveStart(context.clock, PatternLevels(options));
        if (CountRunFrames(settings, run) == 0) return RunOutcome::NothingLeft;
    }
    if (output) output->Keep();
    const Answered answered{root, upload.has_value(), manifestFile ? &*manifestFile : nullptr,
                            encodedBytes, threadsUsed, viewStreams};
    return RunAnswered(options, context, run, answered);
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
    context.tongue = ChooseMessageTongue(SystemLocaleEnvironment(), SystemLocaleLoads());
    context.today = QDate::currentDate;
    context.clock = SystemLiveClock();
    context.cores = SystemCores;
    return context;
}

int RunCommandLine(const std::vector<std::string>& arguments, const CommandLineContext& context) {
    const TerminalStreams& streams = context.streams;
    const std::string invoked = arguments.empty() ? std::string() : arguments[0];
    QString program = PathText(invoked.substr(invoked.rfind('/') + 1));
    if (program.isEmpty()) program = QStringLiteral("dayframes");
    // Every line names the program as it was started, through a link too.
    const QString title = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(program);
    const auto restoreTitle = qScopeGuard([&title] { QCoreApplication::setApplicationName(title); });
    StopSignals stopSignals;
    const MessageLanguage language(context.tongue);
    const OutputLocale outputLocale(streams.locale);
    ForgetOutputError(streams.out);
    ForgetOutputError(streams.err);
    try {
        CommandOptions options = ParseCommandOptions(arguments, context.today());
        std::optional<UtcZone> utc;
        if (options.utc) {
            // Today, too, is the day UTC's clock shows.
            utc.emplace();
            options = ParseCommandOptions(arguments, context.today());
        }
        if (options.help) {
            Print(streams.out, HelpText(program));
            return Finished(streams, kExitDone);
        }
        if (options.version) {
            Print(streams.out, VersionText(program, QCoreApplication::applicationVersion()));
            if (options.oldVersionName) PrintMessage(streams.err, OldVersionNameNote());
            return Finished(streams, kExitDone);
        }
        const RunOutcome outcome = Run(options, context);
        return Finished(streams, StatusOf(outcome, options, streams));
    } catch (const UsageError& e) {
        PrintMessage(streams.err, e.text);
        Print(streams.err, TryHelpText(program));
        return kExitUsage;
    } catch (const OutputRefused& e) {
        PrintMessage(streams.err, e.text);
        return kExitUsage;
    } catch (const Failure& failure) {
        for (const Failure* f = &failure; f != nullptr; f = f->Also()) {
            PrintMessage(streams.err, FailureReportText(f->Text()));
            if (!f->Detail().isEmpty()) PrintMessage(streams.err, f->Detail());
        }
        // A server's quota or disk full ends the run as a full disk does.
        return Finished(streams, failure.NoRoom() ? kExitRefused : kExitFailed);
    }
}
