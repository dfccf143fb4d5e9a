#pragma once

#include <locale.h>

#include <QTranslator>
#include <memory>
#include <string>
#include <vector>

// The language of the command line's messages, chosen as gettext chooses a catalog. The texts
// are written as the window shows them (Japanese where the window has them, English for what
// only the command line says); dayframes_en.ts gives the Japanese ones their English,
// dayframes_ja.ts the English ones their Japanese. The window never installs either: its texts
// are the layout's under every locale.

enum class MessageTongue { English, Japanese };

// What the choice reads, each "" when unset.
struct LocaleEnvironment {
    std::string language;  // LANGUAGE, a list: "ja:en"
    std::string lcAll;
    std::string lcMessages;
    std::string lang;
};

LocaleEnvironment SystemLocaleEnvironment();

// The locale LC_MESSAGES takes, as setlocale(3) reads it: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty; "C" when none is.
std::string MessagesLocale(const LocaleEnvironment& environment);

// gettext's rule. A locale that does not load (`loads` false: setlocale refused it) is C. Under C
// or POSIX the texts are English and LANGUAGE is not read; otherwise LANGUAGE's first entry we
// have texts for decides (ja..., or en..., C, POSIX for English), English when none does; with
// no LANGUAGE the locale's own language does.
MessageTongue ChooseMessageTongue(const LocaleEnvironment& environment, bool loads);

// Whether the locale the environment names loads in this process.
bool SystemLocaleLoads();

// The translation for `tongue` installed while it lives, and strerror's texts in that language.
class MessageLanguage {
public:
    explicit MessageLanguage(MessageTongue tongue);
    ~MessageLanguage();
    MessageLanguage(const MessageLanguage&) = delete;
    MessageLanguage& operator=(const MessageLanguage&) = delete;

private:
    std::vector<std::unique_ptr<QTranslator>> m_translators;
    locale_t m_errorLocale;
};
