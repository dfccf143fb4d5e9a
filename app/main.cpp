#include <signal.h>

#include <QIcon>
#include <QLibraryInfo>
#include <QScreen>
#include <QTranslator>

#include "application.h"
#include "executable.h"
#include "font_faces.h"
#include "free_space.h"
#include "look.h"
#include "main_window.h"

int main(int argc, char** argv) {
    // Past a file size limit a write then fails with the write error instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    RememberStartupPath(argc > 0 ? argv[0] : nullptr);

    Application app(argc, argv);
    // The system boxes' buttons in the user's language (はい/いいえ on a Japanese desktop).
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    RegisterFaceSubstitutions();
    SetUpLook(app);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/dayframes.png")));

    const QScreen* screen = QGuiApplication::primaryScreen();
    const int ppi =
        screen ? ScreenPpi(screen->logicalDotsPerInchY(), screen->devicePixelRatio()) : 96;
    TForm1 form({ExecutableFolder,
                 [](const std::string& root, const std::string& dateFolder) {
                     return FreeSpaceKB(root, dateFolder);
                 },
                 QLocale::system(), CaptionFont(ppi, QLocale::system())});
    form.show();
    return Application::exec();
}
