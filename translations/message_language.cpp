/*
 * Turns the locale environment into one of two message languages and keeps that language in force
 * for an object's lifetime. The environment is read into a plain struct, so the choice itself is a
 * pure function of that struct and of whether the locale loads. The resulting tongue builds a
 * MessageLanguage, which installs the Qt translators and the locale for system error texts, and
 * withdraws both when destroyed. The error locale reads the environment again at construction
 * instead of reusing the struct the choice was made from.
 */
#include "message_language.h"

#include <locale.h>

#include <QCoreApplication>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "failure.h"

namespace {

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool IsC(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

// "ja", "ja_JP", "ja_JP.UTF-8", "ja@x", never "jv".
bool LanguageIs(std::string_view locale, std::string_view language) {
    // A locale shorter than the language fails this comparison, so the index below is never out of
    // range.
    return locale.substr(0, language.size()) == language &&
           (locale.size() == language.size() ||
            !std::isalpha(static_cast<unsigned char>(locale[language.size()])));
}

// strerror_l's locale for `tongue`: C for English (where gettext reads no LANGUAGE, unlike
// C.UTF-8); for Japanese the messages' locale (LANGUAGE is read there too) with UTF-8 bytes.
locale_t ErrorLocale(MessageTongue tongue) {
    if (tongue == MessageTongue::English) return newlocale(LC_ALL_MASK, "C", nullptr);
    locale_t base = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    if (!base) return newlocale(LC_ALL_MASK, "C", nullptr);
    const std::string messages = MessagesLocale(SystemLocaleEnvironment());
    // On success newlocale takes over `base`, which must then not be freed or used; on failure
    // `base` is untouched and still serves.
    locale_t japanese = newlocale(LC_MESSAGES_MASK, messages.c_str(), base);
    return japanese ? japanese : base;
}

}  // namespace

LocaleEnvironment SystemLocaleEnvironment() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

std::string MessagesLocale(const LocaleEnvironment& environment) {
    for (const std::string* value :
         {&environment.lcAll, &environment.lcMessages, &environment.lang})
        if (!value->empty()) return *value;
    return "C";
}

MessageTongue ChooseMessageTongue(const LocaleEnvironment& environment, bool loads) {
    const std::string locale = loads ? MessagesLocale(environment) : "C";
    if (IsC(locale)) return MessageTongue::English;
    if (environment.language.empty())
        return LanguageIs(locale, "ja") ? MessageTongue::Japanese : MessageTongue::English;
    std::string_view list = environment.language;
    while (!list.empty()) {
        // With no colon left, npos makes the entry the whole rest and the list ends. "fr:ja:en"
        // skips "fr" and stops at "ja"; empty entries match nothing.
        const std::size_t colon = list.find(':');
        const std::string_view entry = list.substr(0, colon);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        if (LanguageIs(entry, "ja")) return MessageTongue::Japanese;
        if (LanguageIs(entry, "en") || IsC(entry)) return MessageTongue::English;
    }
    return MessageTongue::English;
}

bool SystemLocaleLoads() {
    // As setlocale(LC_ALL, "") would: every category the environment names, or none.
    const locale_t locale = newlocale(LC_ALL_MASK, "", nullptr);
    if (!locale) return false;
    freelocale(locale);
    return true;
}

MessageLanguage::MessageLanguage(MessageTongue tongue) : m_errorLocale(ErrorLocale(tongue)) {
    SetSystemErrorLocale(m_errorLocale);
    // Built into the program, so they cannot go missing.
    const QStringList files = tongue == MessageTongue::Japanese
                                  ? QStringList{"dayframes_ja.qm", "dayframes_help_ja.qm"}
                                  : QStringList{"dayframes_en.qm"};
    for (const QString& file : files) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(QStringLiteral(":/translations/") + file)) continue;
        // Qt keeps only the raw pointer; moving the unique_ptr into the vector leaves the
        // translator's address unchanged.
        QCoreApplication::installTranslator(translator.get());
        m_translators.push_back(std::move(translator));
    }
}

MessageLanguage::~MessageLanguage() {
    for (const auto& translator : m_translators)
        QCoreApplication::removeTranslator(translator.get());
    // The error locale is withdrawn before its handle is freed, so no later error text is looked
    // up through a dead handle.
    SetSystemErrorLocale(nullptr);
    if (m_errorLocale) freelocale(m_errorLocale);
}
