#include "message_language.h"

#include <QCoreApplication>
#include <cctype>
#include <cstdlib>

std::string MessageLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

bool JapaneseMessages(const std::string& locale) {
    return locale.compare(0, 2, "ja") == 0 &&
           (locale.size() == 2 || !std::isalpha(static_cast<unsigned char>(locale[2])));
}

MessageLanguage::MessageLanguage(const std::string& locale) {
    if (JapaneseMessages(locale)) return;
    m_english = std::make_unique<QTranslator>();
    // Built into the program, so it cannot go missing.
    if (m_english->load(QStringLiteral(":/translations/dayframes_en.qm")))
        QCoreApplication::installTranslator(m_english.get());
}

MessageLanguage::~MessageLanguage() {
    if (m_english) QCoreApplication::removeTranslator(m_english.get());
}
