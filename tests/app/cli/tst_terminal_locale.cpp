// The locale's side of the command line: which language its messages take (gettext's rule), the
// bytes it writes in the locale's character set, and how it reads yes and no.
#include <QTest>

#include "message_language.h"
#include "terminal_locale.h"

// Each check here is a table: Qt Test runs a test slot once for each row that its _data twin
// supplies, and the slot fetches the columns by name. The environment values, codeset and yes/no
// expressions come from the rows as plain strings, so no case sets a real variable. The language
// table goes through ChooseMessageTongue, and the other two build a TerminalLocale from the row
// and ask it to encode text or to classify an answer.
class tst_TerminalLocale : public QObject {
    Q_OBJECT
private slots:
    void languageAsGettextChoosesIt_data();
    void languageAsGettextChoosesIt();
    void bytesInTheLocalesCharset_data();
    void bytesInTheLocalesCharset();
    void answersByTheLocalesExpressions_data();
    void answersByTheLocalesExpressions();
};

void tst_TerminalLocale::languageAsGettextChoosesIt_data() {
    QTest::addColumn<QString>("language");  // LANGUAGE
    QTest::addColumn<QString>("lcAll");
    QTest::addColumn<QString>("lcMessages");
    QTest::addColumn<QString>("lang");
    // Passed in as a result instead of calling setlocale, so a row doesn't depend on which locales
    // the machine has generated.
    QTest::addColumn<bool>("loads");  // whether setlocale takes the locale named
    QTest::addColumn<bool>("japanese");
    const auto row = [](const char* tag, const char* language, const char* lcAll,
                        const char* lcMessages, const char* lang, bool loads, bool japanese) {
        // Values must follow the order and types of the addColumn calls; Qt Test stores a const
        // char* here as a QString, which matches the columns.
        QTest::newRow(tag) << language << lcAll << lcMessages << lang << loads << japanese;
    };
    row("nothing set", "", "", "", "", true, false);
    row("C", "", "", "", "C", true, false);
    row("C.UTF-8", "", "", "", "C.UTF-8", true, false);
    row("POSIX", "", "", "", "POSIX", true, false);
    row("en_US.UTF-8", "", "", "", "en_US.UTF-8", true, false);
    row("ja_JP.UTF-8", "", "", "", "ja_JP.UTF-8", true, true);
    row("ja_JP.EUC-JP", "", "", "", "ja_JP.EUC-JP", true, true);
    row("ja alone", "", "", "", "ja", true, true);
    row("jv is not ja", "", "", "", "jv_ID.UTF-8", true, false);
    // The name alone would give Japanese, as for ja_JP.EUC-JP above; loads being false is what
    // turns the answer.
    row("ja_JP.SJIS not generated: C", "", "", "", "ja_JP.SJIS", false, false);
    row("LC_MESSAGES over LANG", "", "", "C", "ja_JP.UTF-8", true, false);
    row("LC_ALL over both", "", "ja_JP.eucJP", "C", "C", true, true);
    row("LANGUAGE=ja:en over en_US", "ja:en", "", "", "en_US.UTF-8", true, true);
    row("LANGUAGE=en over ja_JP", "en", "", "", "ja_JP.UTF-8", true, false);
    // The territory doesn't stop en_GB from counting as English, so the search ends before it
    // reaches ja.
    row("LANGUAGE=en_GB:ja over ja_JP", "en_GB:ja", "", "", "ja_JP.UTF-8", true, false);
    row("LANGUAGE=de:ja: the first we have", "de:ja", "", "", "en_US.UTF-8", true, true);
    // Once a list is read and runs out, the choice doesn't fall back to the Japanese of LANG.
    row("LANGUAGE=de:fr: none we have is English", "de:fr", "", "", "ja_JP.UTF-8", true, false);
    row("LANGUAGE=C:ja: C first", "C:ja", "", "", "ja_JP.UTF-8", true, false);
    // From here on, LANGUAGE counts only if the locale in force is something other than plain C or
    // POSIX; C.UTF-8 is enough, but unset variables or a failed load are not.
    row("LANGUAGE=ja not read under C", "ja", "C", "", "", true, false);
    row("LANGUAGE=ja not read under POSIX", "ja", "", "", "POSIX", true, false);
    row("LANGUAGE=ja read under C.UTF-8", "ja", "", "", "C.UTF-8", true, true);
    row("LANGUAGE=ja not read with no locale", "ja", "", "", "", true, false);
    row("LANGUAGE=ja not read over an unloadable one", "ja", "", "", "ja_JP.SJIS", false, false);
}

void tst_TerminalLocale::languageAsGettextChoosesIt() {
    QFETCH(QString, language);
    QFETCH(QString, lcAll);
    QFETCH(QString, lcMessages);
    QFETCH(QString, lang);
    QFETCH(bool, loads);
    QFETCH(bool, japanese);
    // Filled by position: LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    const LocaleEnvironment environment{language.toStdString(), lcAll.toStdString(),
                                        lcMessages.toStdString(), lang.toStdString()};
    QCOMPARE(ChooseMessageTongue(environment, loads) == MessageTongue::Japanese, japanese);
}

void tst_TerminalLocale::bytesInTheLocalesCharset_data() {
    QTest::addColumn<QString>("codeset");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8 as it is") << "UTF-8"
                                    << "はい é" << QByteArray("はい é");
    QTest::newRow("EUC-JP") << "EUC-JP"
                            << "はい: 5" << QByteArray("\xa4\xcf\xa4\xa4: 5");
    QTest::newRow("ASCII: '?' for each") << "ANSI_X3.4-1968"
                                         << "はい é!" << QByteArray("?? ?!");
    QTest::newRow("Latin-1 keeps what it has") << "ISO-8859-1"
                                               << "日本 é" << QByteArray("?? \xe9");
    // The emoji is a surrogate pair in a QString, two UTF-16 units, yet must give a single '?'.
    QTest::newRow("EUC-JP lacks the emoji") << "EUC-JP"
                                            << "a😀b" << QByteArray("a?b");
    // This encoding is stateful: ESC $ B enters the two-byte set and ESC ( B returns to ASCII. The
    // text ends in kana, so without the closing sequence whatever is written next would be read as
    // two-byte characters.
    QTest::newRow("ISO-2022-JP shifts back at the end")
        << "ISO-2022-JP"
        << "xはい" << QByteArray("x\x1b$B$O$$\x1b(B");
}

void tst_TerminalLocale::bytesInTheLocalesCharset() {
    QFETCH(QString, codeset);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const TerminalLocale locale(codeset.toStdString(), "^[yY]", "^[nN]", nullptr);
    QCOMPARE(QByteArray::fromStdString(locale.Encoded(text)), bytes);
}

void tst_TerminalLocale::answersByTheLocalesExpressions_data() {
    QTest::addColumn<QString>("yes");
    QTest::addColumn<QString>("no");
    QTest::addColumn<QString>("answer");
    // Held as int, which QFETCH and QCOMPARE handle without registering the enum as a metatype.
    QTest::addColumn<int>("reply");
    const int yes = int(TerminalLocale::Reply::Yes);
    const int no = int(TerminalLocale::Reply::No);
    const int unknown = int(TerminalLocale::Reply::Unknown);
    // glibc's own: C's, and ja_JP's (nl_langinfo(YESEXPR), (NOEXPR)).
    const QString cYes = "^[yY]", cNo = "^[nN]";
    // Inside the brackets + is literal, and so is - because it comes first.
    const QString jaYes = "^([+1yYｙＹ]|はい)", jaNo = "^([-0nNｎＮ]|いいえ)";
    QTest::newRow("C: y") << cYes << cNo << "y" << yes;
    // The expression is anchored only at the start, so the Y decides and the rest of the word is
    // ignored.
    QTest::newRow("C: Yes") << cYes << cNo << "Yes" << yes;
    QTest::newRow("C: no") << cYes << cNo << "no" << no;
    QTest::newRow("C: はい is neither") << cYes << cNo << "はい" << unknown;
    QTest::newRow("C: x is neither") << cYes << cNo << "x" << unknown;
    QTest::newRow("ja: はい") << jaYes << jaNo << "はい" << yes;
    QTest::newRow("ja: y") << jaYes << jaNo << "y" << yes;
    QTest::newRow("ja: full-width ｙ") << jaYes << jaNo << "ｙ" << yes;
    QTest::newRow("ja: いいえ") << jaYes << jaNo << "いいえ" << no;
    // In UTF-8 ｙ is EF BD 99 and ｎ is EF BD 8E. Matched byte by byte, the yes bracket would accept
    // the shared EF and take this for a yes.
    QTest::newRow("ja: full-width ｎ, not yes") << jaYes << jaNo << "ｎ" << no;
    QTest::newRow("ja: n") << jaYes << jaNo << "n" << no;
    QTest::newRow("ja: うん is neither") << jaYes << jaNo << "うん" << unknown;
}

void tst_TerminalLocale::answersByTheLocalesExpressions() {
    QFETCH(QString, yes);
    QFETCH(QString, no);
    QFETCH(QString, answer);
    QFETCH(int, reply);
    // The expressions as UTF-8 bytes, matched under C.UTF-8's characters.
    const TerminalLocale locale("UTF-8", yes.toStdString(), no.toStdString(), nullptr);
    QCOMPARE(int(locale.ReplyOf(answer.toStdString())), reply);
}

// The guiless main creates a QCoreApplication, so no display is needed. The .moc include after it
// is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_TerminalLocale)
#include "tst_terminal_locale.moc"
