/*
 * Names the application after its executable and turns exceptions that leave an event handler into
 * message boxes. DispatchHandler() wraps a single handler and notify() whatever else Qt delivers;
 * both hand over to ReportCurrentException(), which picks the message by the exception's type and
 * passes it to ReportFailure().
 */
#include "application.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <exception>

#include "failure.h"
#include "look.h"

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    name = name.left(name.indexOf(u'.'));  // indexOf gives -1 without a ".", and left(-1) keeps all
    return name.left(1) + name.mid(1).toLower();
}

QString StartupTitle(const std::function<std::string()>& executablePath, const char* argv0) {
    try {
        return ApplicationTitle(QFile::decodeName(QByteArray::fromStdString(executablePath())));
    } catch (const Failure&) {
        // No /proc, or a path past PATH_MAX: the handlers that need the path report it.
        return ApplicationTitle(argv0 ? QFile::decodeName(argv0) : QString());
    }
}

namespace {

// Turns null when the window is destroyed, so ReportFailure() falls back to the active window
// instead of using a dangling pointer.
QPointer<QWidget> g_reportParent;

}  // namespace

Application::Application(int& argc, char** argv, const std::function<std::string()>& executablePath)
    : QApplication(argc, argv) {
    setApplicationName(StartupTitle(executablePath, argc > 0 ? argv[0] : nullptr));
}

QString Application::Title() { return QCoreApplication::applicationName(); }

void Application::SetReportParent(QWidget* window) { g_reportParent = window; }

void Application::ReportFailure(const QString& message) {
    QWidget* parent = g_reportParent ? g_reportParent.data() : QApplication::activeWindow();
    Box box(QMessageBox::Critical, Title(), FailureReportText(message), QMessageBox::Ok, parent);
    box.exec();
}

namespace {

// Call only from inside a catch block: the bare throw rethrows the exception being handled, and
// with none it would end the program. An exception of an unknown type is reported with an empty
// message.
void ReportCurrentException() {
    try {
        throw;
    } catch (const Failure& f) {
        Application::ReportFailure(f.Text());
    } catch (const std::exception& e) {
        Application::ReportFailure(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Application::ReportFailure(QString());
    }
}

}  // namespace

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        // The event counts as handled, although its handler was cut short.
        return true;
    }
}

void DispatchHandler(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        ReportCurrentException();
    }
}
