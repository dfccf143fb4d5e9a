#pragma once

#include <QTranslator>
#include <memory>
#include <string>

// The language of the command line's messages. The texts are written as the window shows them
// (Japanese where the window has them, English for what only the command line says); under a
// locale other than Japanese the command line speaks English, from dayframes_en.ts. The window
// never installs it: its texts are the layout's under every locale.

// The locale messages follow: the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
std::string MessageLocale();

// Whether `locale` ("ja_JP.UTF-8", "C", "") keeps the Japanese texts.
bool JapaneseMessages(const std::string& locale);

// The English texts installed while it lives, unless `locale` is Japanese.
class MessageLanguage {
public:
    explicit MessageLanguage(const std::string& locale);
    ~MessageLanguage();
    MessageLanguage(const MessageLanguage&) = delete;
    MessageLanguage& operator=(const MessageLanguage&) = delete;

private:
    std::unique_ptr<QTranslator> m_english;
};
