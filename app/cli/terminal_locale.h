#pragma once

#include <locale.h>

#include <QString>
#include <QTime>
#include <memory>
#include <string>

// What the terminal's locale says beyond the language: the character set its bytes are in, and
// how it writes yes and no (nl_langinfo's YESEXPR and NOEXPR, as rpmatch(3) reads them).
class TerminalLocale {
public:
    // UTF-8 and C's "^[yY]" / "^[nN]": what a test starts from.
    TerminalLocale();
    // `codeset` as nl_langinfo(CODESET) names it; the expressions matched under `ctype`'s
    // characters (taken over; nullptr: C.UTF-8's).
    TerminalLocale(std::string codeset, std::string yes, std::string no, locale_t ctype);

    // The process's locale as setlocale(LC_ALL, "") takes it; C when it does not load.
    static TerminalLocale System();

    const std::string& Codeset() const { return m_codeset; }

    // `text` in the codeset, '?' for each character it cannot hold.
    std::string Encoded(const QString& text) const;

    // The columns `text` takes on the terminal (wcwidth: two for a Japanese character).
    int Columns(const QString& text) const;

    // A time of day as the locale writes it (strftime's %X: "08:21:42", "08時21分42秒").
    QString TimeText(const QTime& time) const;

    enum class Reply { Yes, No, Unknown };
    // An answer's bytes, its line end and surrounding blanks removed, by the locale's expressions.
    Reply ReplyOf(const std::string& answer) const;

private:
    std::string m_codeset;
    std::string m_yes;
    std::string m_no;
    std::shared_ptr<std::remove_pointer_t<locale_t>> m_ctype;
};
