#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <string>

#include "executable.h"

// The executable's file name without its folder, cut at the first ".", every character after
// the first lower-cased: "/opt/dayframes/dayframes" -> "dayframes".
QString ApplicationTitle(const QString& executablePath);

// The title at start-up: from the executable's full path when it can be read, otherwise from the
// name the program was started by (argv[0]). Start-up never fails for want of the path.
QString StartupTitle(const std::function<std::string()>& executablePath, const char* argv0);

// The application object: its title, and the one place where failures are reported.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(
        int& argc, char** argv,
        const std::function<std::string()>& executablePath = [] { return ExecutablePath(); });

    static QString Title();
    // The window failure boxes belong to, whether or not it is active at the time.
    static void SetReportParent(QWidget* window);
    // Critical box: the report text, caption the application title, one OK.
    static void ReportFailure(const QString& message);

    // Last line of defence for an exception thrown from any other event.
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs an event handler. A failure that escapes it is reported and goes no further: it never
// unwinds through Qt's own frames, and the window stays usable.
void DispatchHandler(const std::function<void()>& handler);
