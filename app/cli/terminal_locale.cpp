/*
 * Converts text to the terminal's codeset, measures it in columns, writes times and reads yes or
 * no, all by one locale. System() loads that locale and hands it to the constructor, which keeps
 * it in a shared pointer, so copies of a TerminalLocale use the same locale_t and the last one
 * frees it. The C functions that read the thread's current locale are wrapped in a uselocale()
 * switch, and the former locale is put back before returning.
 */
#include "terminal_locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <regex.h>
#include <wchar.h>
#include <strings.h>

#include <QVector>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>

namespace {

bool IsUtf8(const std::string& codeset) {
    return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "utf8") == 0;
}

locale_t Utf8Characters() {
    locale_t ctype = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    return ctype ? ctype : newlocale(LC_ALL_MASK, "C", nullptr);
}

// One iconv conversion, closed when done.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (Open()) iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    // iconv_open reports failure as -1, not as a null pointer, so the destructor must ask this
    // before closing.
    bool Open() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Appends `in` converted to `out`; false when iconv cannot take it whole.
    bool Append(std::string_view in, std::string& out) {
        char* from = const_cast<char*>(in.data());
        std::size_t fromLeft = in.size();
        char buffer[64];
        while (fromLeft > 0) {
            char* to = buffer;
            std::size_t toLeft = sizeof buffer;
            const std::size_t done = iconv(m_cd, &from, &fromLeft, &to, &toLeft);
            out.append(buffer, std::size_t(to - buffer));
            // E2BIG only says that the 64 bytes are full: they are already appended, and the loop
            // goes on with the input that is left. Other errors mean input that cannot be
            // converted.
            if (done == std::size_t(-1) && errno != E2BIG) return false;
        }
        return true;
    }
    // A stateful codeset's shift back to its initial state.
    void Finish(std::string& out) {
        char buffer[16];
        char* to = buffer;
        std::size_t toLeft = sizeof buffer;
        // Null input asks iconv for the closing shift sequence alone; a stateless codeset gives no
        // bytes here.
        iconv(m_cd, nullptr, nullptr, &to, &toLeft);
        out.append(buffer, std::size_t(to - buffer));
    }

private:
    iconv_t m_cd;
};

}  // namespace

TerminalLocale::TerminalLocale() : TerminalLocale("UTF-8", "^[yY]", "^[nN]", nullptr) {}

TerminalLocale::TerminalLocale(std::string codeset, std::string yes, std::string no, locale_t ctype)
    : m_codeset(std::move(codeset)),
      m_yes(std::move(yes)),
      m_no(std::move(no)),
      m_ctype(ctype ? ctype : Utf8Characters(), [](locale_t l) {
          // A shared_ptr calls its deleter for a null pointer too, which is what remains when both
          // newlocale calls failed.
          if (l) freelocale(l);
      }) {}

TerminalLocale TerminalLocale::System() {
    locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!locale) locale = newlocale(LC_ALL_MASK, "C", nullptr);
    if (!locale) return {};
    // The strings nl_langinfo_l returns belong to the locale, so they are copied into std::string;
    // the locale itself passes to the new object, which frees it.
    return TerminalLocale(nl_langinfo_l(CODESET, locale), nl_langinfo_l(YESEXPR, locale),
                          nl_langinfo_l(NOEXPR, locale), locale);
}

std::string TerminalLocale::Encoded(const QString& text) const {
    if (IsUtf8(m_codeset)) return text.toStdString();
    Converter converter(m_codeset.c_str(), "UTF-8");
    if (!converter.Open()) return text.toStdString();
    std::string bytes;
    // A character at a time, so one the codeset lacks becomes one '?'.
    for (const char32_t c : text.toUcs4()) {
        const QByteArray one = QString::fromUcs4(&c, 1).toUtf8();
        if (!converter.Append(std::string_view(one.constData(), std::size_t(one.size())), bytes))
            bytes += '?';
    }
    converter.Finish(bytes);
    return bytes;
}

int TerminalLocale::Columns(const QString& text) const {
    const locale_t previous = uselocale(m_ctype.get());
    int columns = 0;
    // wcwidth gives -1 for a control character; the max keeps it from taking a column off the sum.
    for (const char32_t c : text.toUcs4()) columns += std::max(wcwidth(wchar_t(c)), 0);
    uselocale(previous);
    return columns;
}

QString TerminalLocale::TimeText(const QTime& time) const {
    std::tm fields{};
    fields.tm_hour = time.hour();
    fields.tm_min = time.minute();
    fields.tm_sec = time.second();
    // Wide characters: the text whatever the locale's charset.
    wchar_t text[64];
    const std::size_t n = wcsftime_l(text, std::size(text), L"%X", &fields, m_ctype.get());
    // wcsftime_l returns 0 when it has no text to give or the text does not fit, and Qt's fixed
    // form stands in.
    return n > 0 ? QString::fromWCharArray(text, qsizetype(n)) : time.toString(u"HH:mm:ss");
}

TerminalLocale::Reply TerminalLocale::ReplyOf(const std::string& answer) const {
    const locale_t previous = uselocale(m_ctype.get());
    const auto matches = [&answer](const std::string& expression) {
        regex_t compiled;
        // An expression that does not compile matches nothing, so with both unusable the reply is
        // Unknown.
        if (regcomp(&compiled, expression.c_str(), REG_EXTENDED | REG_NOSUB) != 0) return false;
        const bool found = regexec(&compiled, answer.c_str(), 0, nullptr, 0) == 0;
        regfree(&compiled);
        return found;
    };
    // Yes is tried first, so an answer that both expressions match counts as Yes.
    const Reply reply = matches(m_yes) ? Reply::Yes : matches(m_no) ? Reply::No : Reply::Unknown;
    uselocale(previous);
    return reply;
}
