/*
 * Turns exceptions into an error box instead of letting them end the program. Application::notify
 * catches what an event throws, DispatchHandler what a plain function throws. Both pass through
 * ReportCurrentException, which picks the text for Application::ReportFailure.
 */
#include "application.h"

#include <QFileInfo>
#include <QMessageBox>
#include <exception>

#include "executable.h"
#include "failure.h"

QString ApplicationTitle(const QString& executablePath) {
    QString name = QFileInfo(executablePath).fileName();
    name = name.left(name.indexOf(u'.'));  // indexOf gives -1 without a ".", and left(-1) keeps all
    // "DAYFRAMES.bin" is cut to "DAYFRAMES" and becomes "Dayframes"; the first letter keeps the
    // case it has.
    return name.left(1) + name.mid(1).toLower();
}

QString FailureReportText(const QString& message) {
    return !message.isEmpty() && message.back() > u'.' ? message + u'.' : message;
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ApplicationTitle(QString::fromStdString(ExecutablePath())));
}

QString Application::Title() { return QCoreApplication::applicationName(); }

void Application::ReportFailure(const QString& message) {
    QMessageBox box(QMessageBox::Critical, Title(), FailureReportText(message), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);  // paths may hold '<'
    box.exec();
}

namespace {

void ReportCurrentException() {
    try {
        // Rethrows the exception being handled, so call this only from inside a catch block: with
        // none in flight, a bare throw terminates the program.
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
        // Tells Qt the event was handled.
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
