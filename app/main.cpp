#include <signal.h>

#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "application.h"
#include "command_line.h"
#include "executable.h"
#include "failure.h"
#include "font_faces.h"
#include "free_space.h"
#include "install_layout.h"
#include "look.h"
#include "main_window.h"
#include "version.h"

namespace {

void LoadProgramFaces() {
    try {
        LoadBundledFaces(ProgramLayout().dataFolder);
    } catch (const Failure&) {
        // No path to the program: the system's faces serve, and the labels fit themselves.
    }
}

// Qt's one remark about a session without XDG_RUNTIME_DIR (cron, CI) would be noise among the
// run's messages on standard error; everything else Qt says passes.
QtMessageHandler g_qtMessages = nullptr;
void CommandLineMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_qtMessages) g_qtMessages(type, context, text);
}

// "1.1.0", and the commit when built from git: "1.1.0 (commit 22d142c3e4f5)".
QString VersionText() {
    const QString version = QString::fromLatin1(kProgramVersion);
    return *kProgramCommit ? version + QStringLiteral(" (commit %1)").arg(QLatin1String(kProgramCommit))
                           : version;
}

// With options: the run without a window, on no display at all. Qt sees none of the options.
int CommandLineMain(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtMessages = qInstallMessageHandler(CommandLineMessages);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    QGuiApplication::setApplicationName(StartupTitle([] { return ExecutablePath(); }, argv[0]));
    QGuiApplication::setApplicationVersion(VersionText());
    LoadProgramFaces();
    // Bytes as given: a folder's name reaches the file system unchanged, whatever the locale.
    return RunCommandLine(std::vector<std::string>(argv, argv + argc), SystemCommandLineContext());
}

// The window's start on a machine with no display to show it on: one line that says so, instead
// of Qt's abort.
QString NoDisplayText(const char* argv0) {
    const QString program = QString::fromLocal8Bit(argv0 ? argv0 : "dayframes").section(u'/', -1);
    return program + QStringLiteral(
                         ": no display to open the window on; options run without one: "
                         "--help\n");
}

const char* g_argv0 = nullptr;
bool g_starting = false;
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_starting && type == QtFatalMsg) {
        std::fputs(NoDisplayText(g_argv0).toLocal8Bit().constData(), stderr);
        std::_Exit(1);
    }
    // What the platform plugins say while failing to find a display is the same news.
    if (g_starting &&
        QLatin1String(context.category ? context.category : "").startsWith(QLatin1String("qt.qpa")))
        return;
    if (g_qtMessages) g_qtMessages(type, context, text);
}

bool DisplayNamed() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return !platform.isEmpty() || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv) {
    KeepStandardStreamsOpen();
    // Past a file size limit a write then fails with the write error instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    RememberStartupPath(argc > 0 ? argv[0] : nullptr);
    if (argc > 1) return CommandLineMain(argc, argv);

    g_argv0 = argc > 0 ? argv[0] : nullptr;
    if (!DisplayNamed()) {
        std::fputs(NoDisplayText(g_argv0).toLocal8Bit().constData(), stderr);
        return 1;
    }
    g_starting = true;
    g_qtMessages = qInstallMessageHandler(StartupMessages);
    Application app(argc, argv);
    g_starting = false;
    // The system boxes' buttons in the user's language (はい/いいえ on a Japanese desktop).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    LoadProgramFaces();
    RegisterFaceSubstitutions();
    SetUpLook(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/dayframes.png")));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ppi =
        screen ? ScreenPpi(screen->logicalDotsPerInchY(), screen->devicePixelRatio()) : kLayoutPpi;
    MainWindow form({WindowOutputRoot, SystemFreeSpaceKB, QLocale::system(),
                 CaptionFont(ppi, QLocale::system()), ShownFolder()});
    form.show();
    return Application::exec();
}
