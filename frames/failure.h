#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one exception type of the tool. It carries the text the user is shown, as it stands;
// only the application's failure report catches it.
class Failure : public std::exception {
public:
    explicit Failure(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

    const QString& Text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The system's text for an errno value, in the user's language.
QString SystemErrorText(int error);

// The system's text with its trailing spaces, control characters and full stops removed.
QString TrimSystemText(QString text);
