#pragma once

#include <locale.h>

#include <QByteArray>
#include <QString>
#include <exception>
#include <memory>
#include <string>

// The one exception type of the tool. It carries the text the user is shown, as it stands, and
// for a failure on a file the file and the system's reason, which the command line adds on a
// line of its own. It is reported where it ends a user's action: the application's event
// dispatch (the window's failure box) and the command line (its text on standard error, exit
// status 1). Elsewhere it is caught only where the program goes on without what failed (the
// title and the bundled faces at start-up, when the program's own path cannot be read) or to
// put the frames before it in place and throw it on (the run's frame files).
class Failure : public std::exception {
public:
    explicit Failure(QString text, QString detail = QString())
        : m_text(std::move(text)), m_detail(std::move(detail)), m_utf8(m_text.toUtf8()) {}

    const QString& Text() const noexcept { return m_text; }
    // "<path>: <reason>", or empty.
    const QString& Detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    // A further failure on the way out of this one (a manifest that could not be finished after
    // a frame failed), reported after it; nullptr when none.
    const Failure* Also() const noexcept { return m_also.get(); }
    void SetAlso(const Failure& also) { m_also = std::make_shared<const Failure>(also); }
    // Whether the failure is a lack of room elsewhere than on the local disk (a server's quota):
    // the run ends as on a full disk.
    bool NoRoom() const noexcept { return m_noRoom; }
    void SetNoRoom() { m_noRoom = true; }

private:
    QString m_text;
    QString m_detail;
    QByteArray m_utf8;
    std::shared_ptr<const Failure> m_also;
    bool m_noRoom = false;
};

// The failure report's text: the message, with "." added when its last character sorts after
// "." (so a message already ending in "." gets none).
QString FailureReportText(const QString& message);

// The system's text for an errno value, in the user's language.
QString SystemErrorText(int error);

// The locale SystemErrorText speaks in, its LC_CTYPE UTF-8, so the system's text is in the
// language of the sentence around it; nullptr for the process's own.
void SetSystemErrorLocale(locale_t locale);

// The system's text with its trailing spaces, control characters and full stops removed.
QString TrimSystemText(QString text);

// A path of the file system, its bytes as the locale reads them, for a message.
QString PathText(const std::string& path);
