/*
 * Drives a real MainWindow with simulated mouse and key events and checks its captions, message
 * boxes, focus, layout and the files it writes. The window gets its output root and its free-space
 * figure from callbacks, so a run writes into a temporary folder and sees whatever disk room the
 * test sets. init() builds a new folder and window before each test function and each data row,
 * and resets the counters that the callbacks fill. A test that expects boxes builds a BoxAnswerer
 * with the answers first, then presses Execute (Btn1), then compares the texts it recorded.
 * Functions ending in _data supply the rows for the function of the same name without that ending.
 */
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QDirIterator>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "box_answerer.h"
#include "failure.h"
#include "font_faces.h"
#include "look.h"
#include "main_window.h"
#include "output_names.h"
#include "test_support.h"

namespace {

// Free space is counted in KB here: 10 * 1024 * 1024 = 10485760 KB, which the confirmation box
// shows as 10GB. The same amount in bytes would not fit 32 bits.
constexpr std::int32_t kTenGiB = 10 * 1024 * 1024;

}  // namespace

// Qt Test finds the tests through the meta-object: each private slot is run as a test, except the
// set-up, clean-up and _data slots. A helper must therefore stay outside the slots section, or it
// would be run as a test too.
class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests, while init() and cleanup() run around every test function and
    // every data row.
    void initTestCase();
    void init();
    void cleanup();
    void freshStart();
    void labelsFitTheirBoxes();
    void oneTabStopPerControl();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterClicksOnEveryPressAndRepeat();
    void pickerFromTheKeyboard();
    void calendarReadsYearThenMonth();
    void dateTypedAsPeopleWriteIt_data();
    void dateTypedAsPeopleWriteIt();
    void arrowsMoveWithinARadioGroup_data();
    void arrowsMoveWithinARadioGroup();
    void boxesHaveOnlyACloseButtonAndAreCentred();
    void boxesLookTheSameEverywhere();
    void steppers_data();
    void steppers();
    void radioGroupsAreIndependent();
    void executeOnDefaultsWritesTodaysFrames();
    void executeTakesThePickersDate();
    void executeStops_data();
    void executeStops();
    void theUsersFolderIsMadeOnlyAfterYes_data();
    void theUsersFolderIsMadeOnlyAfterYes();
    void hourBoxOnBadHours();
    void failingRunIsReported();
    void unreadableProgramPathIsReportedAtExecute();
    void closeDuringRunIsIgnored();
    void scrollsInsteadOfMoving();

private:
    // Finds a control by its object name, so those names are part of what the tests rely on. A
    // missing control ends the whole program through qFatal: QVERIFY returns without a value and
    // cannot be used in a function that returns one, and callers dereference the result unchecked.
    template <typename T>
    T* Control(const char* name) const {
        T* w = m_window->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString Text(const char* label) const { return Control<QLabel>(label)->text(); }
    // The click runs the handler before it returns, boxes included. That is why the BoxAnswerer
    // has to exist before the call, and why its records can be compared straight after it.
    void Click(const char* button) {
        QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
    }

    // Declared before m_window, so it is destroyed after it: the folder outlives the window that
    // writes into it.
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<MainWindow> m_window;
    // The window's callback reads this at each question, so a test can change it after the window
    // is built, as executeStops() does.
    std::int32_t m_freeKB = kTenGiB;
    // How many times the window has asked for the free space. It shows both that a press asks
    // again and that a refused press does not ask at all.
    int m_queries = 0;
    // The date folder passed with the latest free-space question. init() does not clear it, so it
    // has a meaning only after a press of Execute in the same test.
    QString m_askedFolder;
    QList<int> m_cursorsAtRoot;  // the override cursor's shape each time the output root is asked
};

// The program's own set-up of faces and look, as main() does it.
void tst_MainWindow::initTestCase() {
    // Both calls come before the first window is built, so that each window here is made under the
    // same faces and look as in the program.
    RegisterFaceSubstitutions();
    SetUpLook(*qApp);
}

void tst_MainWindow::init() {
    // Assigning the new folder deletes the one of the previous test with its files. The window
    // that used it is already gone, because cleanup() has reset it.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_freeKB = kTenGiB;
    m_queries = 0;
    m_cursorsAtRoot.clear();
    // The root is passed with its closing slash, since the date folder is expected directly after
    // it, as in root + "010203".
    const std::string root = m_root->path().toStdString() + '/';
    m_window = std::make_unique<MainWindow>(
        WindowOptions{[this, root] {
                          // Records which cursor is in force when the root is asked: the shape as
                          // a number, or -1 when there is no override cursor.
                          // executeTakesThePickersDate() uses this to see that the run works under
                          // the busy cursor.
                          const QCursor* cursor = QApplication::overrideCursor();
                          m_cursorsAtRoot << (cursor ? int(cursor->shape()) : -1);
                          return root;
                      },
                      [this](const std::string&, const std::string& dateFolder) {
                          m_askedFolder = QString::fromStdString(dateFolder);
                          // The comma counts the question first and then returns the current
                          // m_freeKB.
                          return ++m_queries, m_freeKB;
                      },
                      QLocale("ja_JP"), CaptionFont(96, QStringLiteral("DejaVu Sans"))});
    m_window->show();
    // Sending events and reading geometry need a window that is on screen, so the test waits here.
    // If this fails, the test function is not run.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Destroys the window after each test, while m_root still exists. The folder stays until the next
// init() replaces it.
void tst_MainWindow::cleanup() { m_window.reset(); }

// Pins the state that other tests start from: start 00, end 01, interval 15, the first button of
// each radio group, today's date and the focus on Btn1. A change of a default here also changes
// the figures expected elsewhere, such as the 240 frames.
void tst_MainWindow::freshStart() {
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Form1"));
    QCOMPARE(m_window->objectName(), QStringLiteral("Form1"));
    QCOMPARE(Text("Label0"), QStringLiteral("00"));
    QCOMPARE(Text("Label1"), QStringLiteral("01"));
    QCOMPARE(Text("Label2"), QStringLiteral("15"));
    QCOMPARE(Text("Label4"), QStringLiteral("～"));
    QCOMPARE(Text("Label6"), QStringLiteral("秒ごと"));
    QVERIFY(Control<QRadioButton>("RBtn00")->isChecked());
    QVERIFY(!Control<QRadioButton>("RBtn01")->isChecked());
    QVERIFY(Control<QRadioButton>("RBtn10")->isChecked());
    QVERIFY(!Control<QRadioButton>("RBtn11")->isChecked());
    QCOMPARE(Control<QDateEdit>("DTP0")->date(), QDate::currentDate());
    QVERIFY(Control<QDateEdit>("DTP0")->calendarPopup());
    QVERIFY(Control<QProgressBar>("PB0")->isHidden());
    QCOMPARE(Control<QPushButton>("BtnUD00")->text(), QStringLiteral("↑"));
    QCOMPARE(Control<QPushButton>("BtnUD21")->text(), QStringLiteral("↓"));

    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QCOMPARE(QApplication::focusWidget(), Control<QPushButton>("Btn1"));

    // The seven labels touch and make one white strip from 32 to 187.
    QRect strip;
    // With the widths summing to the width of the united rectangle, the labels can neither overlap
    // nor leave a gap.
    int widths = 0;
    for (const char* name :
         {"Label0", "Label3", "Label4", "Label1", "Label5", "Label2", "Label6"}) {
        const QRect g = Control<QLabel>(name)->geometry();
        // QRect::right() is the last pixel inside, so a touching neighbour starts at right() + 1.
        // The strip is null only for the first label, which has nothing to its left.
        QVERIFY2(strip.isNull() || g.left() == strip.right() + 1, name);
        strip = strip.united(g);
        widths += g.width();
    }
    // Starting at 32 and 155 px wide, the strip ends before 187. The height of 16 also shows that
    // no label sticks out above or below the others.
    QCOMPARE(strip, QRect(32, 160, 155, 16));
    QCOMPARE(widths, 155);
    QCOMPARE(Control<QLabel>("Label2")->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// Whatever face resolves on this machine (CTest runs this under a fontconfig that offers only
// Noto Sans CJK JP, and one that offers only IPAGothic, as well as the default): every text a
// label of the strip can show is whole in its box, in width and height. With the layout's own
// face, the labels keep its 16 px.
void tst_MainWindow::labelsFitTheirBoxes() {
    // Misfits are collected rather than failing at the first, so one run under a given font lists
    // every text that does not fit.
    QStringList problems;
    const QFont font = Control<QLabel>("Label0")->font();
    const QFontMetrics metrics(font);
    for (const char* name :
         {"Label0", "Label3", "Label4", "Label1", "Label5", "Label2", "Label6"}) {
        const QLabel* label = Control<QLabel>(name);
        // One QFontMetrics serves all seven labels, which holds only while they share the font of
        // Label0.
        QCOMPARE(label->font(), font);
        QStringList texts{label->text()};
        // The three stepper labels change at run time, so their present text is not enough. The
        // samples take in the lowest and highest caption of each, with 08 (or 8) and 11 between
        // them.
        if (QByteArray(name) == "Label0") texts = {"00", "08", "11", "22"};
        if (QByteArray(name) == "Label1") texts = {"01", "08", "11", "23"};
        if (QByteArray(name) == "Label2") texts = {"1", "8", "11", "15"};
        for (const QString& text : texts) {
            if (metrics.horizontalAdvance(text) > label->width() ||
                metrics.height() > label->height()) {
                problems << QStringLiteral("%1 \"%2\" needs %3 x %4 px of %5 x %6")
                                .arg(name, text)
                                .arg(metrics.horizontalAdvance(text))
                                .arg(metrics.height())
                                .arg(label->width())
                                .arg(label->height());
            }
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(QFontInfo(font).family() + ": " + problems.join("; ")));
    // The fixed size is demanded only where the layout's own face is really installed; with
    // another face the labels may use a different size to fit.
    if (QFontInfo(WindowFace(16)).family() == QLatin1String("Monapo"))
        QCOMPARE(font.pixelSize(), 16);
}

// Tab visits Btn1, the picker (once, not field by field), the checked radio of each group and
// the six steppers, then comes back to Btn1: ten stops, none of them the window itself.
void tst_MainWindow::oneTabStopPerControl() {
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Records the focused control, then presses Tab, eleven times: ten stops and the return to the
    // first. The last Tab moves on once more, so the focus is left on DTP0.
    const auto cycle = [] {
        QStringList stops;
        for (int i = 0; i < 11; ++i) {
            QWidget* focus = QApplication::focusWidget();
            stops << (focus ? focus->objectName() : QStringLiteral("(none)"));
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        return stops;
    };
    QCOMPARE(cycle(), (QStringList{"Btn1", "DTP0", "RBtn00", "RBtn10", "BtnUD00", "BtnUD01",
                                   "BtnUD10", "BtnUD11", "BtnUD20", "BtnUD21", "Btn1"}));
    // Within a group Tab stops at the checked button only, so checking RBtn01 must replace RBtn00
    // in the order. The click also takes the focus, hence the setFocus() on Btn1 before the second
    // cycle.
    QTest::mouseClick(Control<QRadioButton>("RBtn01"), Qt::LeftButton);
    Control<QPushButton>("Btn1")->setFocus();
    QCOMPARE(cycle().mid(0, 4), (QStringList{"Btn1", "DTP0", "RBtn01", "RBtn10"}));
}

// Every box in the window face, no icon on its buttons, and wide enough for its whole caption
// beside a title bar's icon and buttons.
void tst_MainWindow::boxesLookTheSameEverywhere() {
    // Yes lets the run go ahead and Ok closes the completion box, so one press of Execute shows
    // two boxes to inspect.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    QStringList problems;
    boxes.beforeAnswer = [&](QMessageBox* box) {
        // QFontInfo gives the family that was actually resolved. Comparing requested names instead
        // could differ where a substitution leads to the same face.
        if (QFontInfo(box->font()).family() != QFontInfo(WindowFace(12)).family())
            problems << box->windowTitle() + ": face " + QFontInfo(box->font()).family();
        for (QAbstractButton* b : box->buttons())
            if (!b->icon().isNull()) problems << box->windowTitle() + ": icon on " + b->text();
        const int title = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle());
        if (box->width() < title + 100)
            problems << QStringLiteral("%1: %2 px wide").arg(box->windowTitle()).arg(box->width());
    };
    Click("Btn1");
    QCOMPARE(boxes.shown.size(), 2);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
}

void tst_MainWindow::enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");  // the label a stepper changes; "" for Execute
    QTest::addColumn<QString>("caption");
    // The main Enter and the keypad's are different keys in Qt, so every button is tried with
    // both. They are stored as int to match the column type.
    for (const auto& [key, name] :
         {std::pair(int(Qt::Key_Return), "Enter"), std::pair(int(Qt::Key_Enter), "keypad Enter")}) {
        QTest::addRow("Execute, %s", name) << "Btn1" << key << ""
                                           << "";
        QTest::addRow("BtnUD00, %s", name) << "BtnUD00" << key << "Label0"
                                           << "01";
        // Down at 00 is already at the lower bound, so the caption expected is the one the window
        // starts with. The same goes for BtnUD11 at 01 and BtnUD20 at 15.
        QTest::addRow("BtnUD01, %s", name) << "BtnUD01" << key << "Label0"
                                           << "00";
        QTest::addRow("BtnUD10, %s", name) << "BtnUD10" << key << "Label1"
                                           << "02";
        QTest::addRow("BtnUD11, %s", name) << "BtnUD11" << key << "Label1"
                                           << "01";
        QTest::addRow("BtnUD20, %s", name) << "BtnUD20" << key << "Label2"
                                           << "15";
        QTest::addRow("BtnUD21, %s", name) << "BtnUD21" << key << "Label2"
                                           << "14";
    }
}

// Enter presses the focused button as Space does; elsewhere it presses nothing (no default).
void tst_MainWindow::enterPressesTheFocusedButton() {
    // Rows with a label check a stepper's caption and end there. The Execute rows, with an empty
    // label, check that the confirmation box comes up, and then that the same key on the date
    // picker brings no second one.
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* target = Control<QPushButton>(qPrintable(button));
    target->setFocus();
    // Answering No ends the press at the confirmation, so no frames are written.
    BoxAnswerer boxes({QMessageBox::No});
    // A real keypad Enter arrives with KeypadModifier set, so the simulated one carries it as
    // well.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    if (!label.isEmpty()) {
        QTRY_COMPARE(Text(qPrintable(label)), caption);
        return;
    }
    QTRY_COMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].startsWith("0|本当にやる?|"), qPrintable(boxes.shown[0]));
    // Enter on another control presses nothing.
    auto* picker = Control<QDateEdit>("DTP0");
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key(key), modifiers);
    // Gives a box that might open a little later the time to appear before the count is compared
    // again.
    QTest::qWait(200);
    QCOMPARE(boxes.shown.size(), 1);
}

// Enter pressed again and again, and held so that the key repeats, clicks each time, as Space and
// the mouse do.
void tst_MainWindow::enterClicksOnEveryPressAndRepeat() {
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* up = Control<QPushButton>("BtnUD00");
    up->setFocus();
    for (int i = 0; i < 3; ++i) QTest::keyClick(up, Qt::Key_Return);
    for (int i = 0; i < 2; ++i) {
        // The last argument marks the press as an auto-repeat, which QTest::keyClick() does not
        // do; hence the hand-made events. A held key sends several presses and a single release.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(up, &repeat);
    }
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(up, &release);
    // Three full clicks and two repeats make five steps, from 00 to 05. The release that follows
    // must not add a sixth.
    QCOMPARE(Text("Label0"), QStringLiteral("05"));
    QTest::qWait(300);  // nothing more comes of them later
    QCOMPARE(Text("Label0"), QStringLiteral("05"));
}

// Left and Right go from field to field, Up and Down change one, F4 and Alt+Down open the
// calendar, Escape closes it, and Enter there takes the day.
void tst_MainWindow::pickerFromTheKeyboard() {
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* picker = Control<QDateEdit>("DTP0");
    picker->setFocus();
    picker->setDate(QDate(2024, 3, 15));
    // Field 0 is the year, 1 the month and 2 the day.
    picker->setCurrentSectionIndex(0);
    QTest::keyClick(picker, Qt::Key_Right);
    QCOMPARE(picker->currentSectionIndex(), 1);
    QTest::keyClick(picker, Qt::Key_Right);
    QCOMPARE(picker->currentSectionIndex(), 2);
    QTest::keyClick(picker, Qt::Key_Right);  // stays at the last field
    QCOMPARE(picker->currentSectionIndex(), 2);
    QTest::keyClick(picker, Qt::Key_Left);
    QCOMPARE(picker->currentSectionIndex(), 1);
    QCOMPARE(picker->date(), QDate(2024, 3, 15));
    // The test leaves open which way Up goes. It asks only that the date changes and that Down
    // then brings back exactly the date before.
    QTest::keyClick(picker, Qt::Key_Up);
    const QDate changed = picker->date();
    QVERIFY2(changed != QDate(2024, 3, 15), qPrintable(changed.toString()));
    QTest::keyClick(picker, Qt::Key_Down);
    QCOMPARE(picker->date(), QDate(2024, 3, 15));

    // Opening the calendar and leaving it with Escape must not touch the date. Alt+Down is the
    // case to watch, since plain Down changes the field.
    for (const auto& [key, modifiers] :
         {std::pair(Qt::Key_F4, Qt::NoModifier), std::pair(Qt::Key_Down, Qt::AltModifier)}) {
        QTest::keyClick(picker, key, modifiers);
        QWidget* popup = QApplication::activePopupWidget();
        QVERIFY(popup && popup->findChild<QCalendarWidget*>());
        QCOMPARE(picker->date(), QDate(2024, 3, 15));
        QTest::keyClick(popup, Qt::Key_Escape);
        // Closing may take a turn of the event loop, so the test polls. A popup still open would
        // take the keys of the next round.
        QTRY_VERIFY(!QApplication::activePopupWidget());
    }
    QTest::keyClick(picker, Qt::Key_F4);
    QWidget* popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    auto* calendar = popup->findChild<QCalendarWidget*>();
    // The days are a table inside the calendar, and the keys are sent to that table. Right goes
    // from the 15th to the 16th, and Return takes the 16th and closes the popup.
    QWidget* days = calendar->findChild<QTableView*>();
    QTest::keyClick(days, Qt::Key_Right);
    QTest::keyClick(days, Qt::Key_Return);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(picker->date(), QDate(2024, 3, 16));
}

void tst_MainWindow::dateTypedAsPeopleWriteIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("clicked");  // the year field chosen by a click, not selected by code
    // In "2024/3/15" the year is full after four digits and the picker moves to the month, so the
    // "/" typed next must not move it again. The 3 cannot begin a two-digit month, so the picker
    // moves to the day at once, and the second "/" is taken in the same way.
    QTest::newRow("with separators") << "2024/03/15" << QDate(2024, 3, 15) << false;
    QTest::newRow("clicked into the year") << "2024/3/15" << QDate(2024, 3, 15) << true;
    QTest::newRow("one-digit month") << "2024/3/15" << QDate(2024, 3, 15) << false;
    QTest::newRow("digits only") << "20240315" << QDate(2024, 3, 15) << false;
    // A month that might go on (1x) does not move by itself: the separator moves.
    QTest::newRow("January, one digit") << "2024/1/5" << QDate(2024, 1, 5) << false;
    QTest::newRow("December") << "2024/12/31" << QDate(2024, 12, 31) << false;
    QTest::newRow("other separator") << "2024-03-15" << QDate(2024, 3, 15) << false;
}

// Typed over the selected year field: each separator typed right after the picker moved on by
// itself is that move, not another one.
void tst_MainWindow::dateTypedAsPeopleWriteIt() {
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    QFETCH(bool, clicked);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* picker = Control<QDateEdit>("DTP0");
    // The starting year and day differ from those of every row, so a date that typing left
    // unchanged cannot pass.
    picker->setDate(QDate(2026, 12, 16));
    picker->setFocus();
    if (clicked) {
        auto* edit = picker->findChild<QLineEdit*>();
        // The point 10 px from the left edge lies on the year, the first field of the text. The
        // whole field must become selected, or the typed digits would be mixed with the old ones.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit->height() / 2));
        QTRY_COMPARE(edit->selectedText(), QStringLiteral("2026"));
    } else {
        picker->setCurrentSectionIndex(0);
        picker->setSelectedSection(QDateTimeEdit::YearSection);
    }
    QTest::keyClicks(picker, typed);
    QCOMPARE(picker->date(), date);
}

void tst_MainWindow::arrowsMoveWithinARadioGroup_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    // Each group has two buttons, so whichever arrow is pressed, the target is the other one.
    // "Past the end" and "past the start" are the rows where the move has to wrap.
    QTest::newRow("depth, Down") << "RBtn00" << int(Qt::Key_Down) << "RBtn01";
    QTest::newRow("depth, Down past the end") << "RBtn01" << int(Qt::Key_Down) << "RBtn00";
    QTest::newRow("depth, Up past the start") << "RBtn00" << int(Qt::Key_Up) << "RBtn01";
    QTest::newRow("depth, Right") << "RBtn00" << int(Qt::Key_Right) << "RBtn01";
    QTest::newRow("depth, Left") << "RBtn01" << int(Qt::Key_Left) << "RBtn00";
    QTest::newRow("size, Down") << "RBtn10" << int(Qt::Key_Down) << "RBtn11";
    QTest::newRow("size, Right past the end") << "RBtn11" << int(Qt::Key_Right) << "RBtn10";
    QTest::newRow("size, Left past the start") << "RBtn10" << int(Qt::Key_Left) << "RBtn11";
    QTest::newRow("size, Up") << "RBtn11" << int(Qt::Key_Up) << "RBtn10";
}

// Every arrow key moves to the group's next or previous button, wrapping, and selects it; the
// other group is left alone.
void tst_MainWindow::arrowsMoveWithinARadioGroup() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    auto* start = Control<QRadioButton>(qPrintable(from));
    // Needed for the rows that start from RBtn01 or RBtn11, which a fresh window has unchecked.
    start->setChecked(true);
    start->setFocus();
    const bool sizeGroup = from.startsWith("RBtn1");
    // The button of the other group that is checked in a fresh window. It must still be checked
    // after the key.
    auto* otherGroup = Control<QRadioButton>(sizeGroup ? "RBtn00" : "RBtn10");
    QTest::keyClick(start, Qt::Key(key));
    auto* target = Control<QRadioButton>(qPrintable(to));
    QVERIFY(target->isChecked());
    QCOMPARE(QApplication::focusWidget(), target);
    QVERIFY(otherGroup->isChecked());
}

void tst_MainWindow::calendarReadsYearThenMonth() {
    auto* picker = Control<QDateEdit>("DTP0");
    picker->setDate(QDate(2024, 12, 5));
    QCalendarWidget* calendar = picker->calendarWidget();
    calendar->setCurrentPage(2024, 12);
    // These are the object names that Qt gives the parts of its calendar's navigation bar. They
    // are not set in this program's layout and depend on Qt.
    auto* year = calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    QVERIFY(year && month);
    QCOMPARE(year->text() + month->text(), QStringLiteral("2024年12月"));
    QLayout* row = calendar->findChild<QWidget*>("qt_calendar_navigationbar")->layout();
    QVERIFY(row->indexOf(year) < row->indexOf(month));
    // Turning the page must rewrite both captions. January also shows that the month is not
    // padded: "1月", not "01月".
    calendar->setCurrentPage(2025, 1);
    QCOMPARE(year->text() + month->text(), QStringLiteral("2025年1月"));
}

// No minimise or maximise button on any box: each is transient for the window and centred on
// it, but the hour box, which is centred on the screen.
void tst_MainWindow::boxesHaveOnlyACloseButtonAndAreCentred() {
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QStringList problems;
    QStringList seen;
    // Answers for three boxes over two presses of Execute: confirmation, completion, then the hour
    // box.
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Ok});
    boxes.beforeAnswer = [&](QMessageBox* box) {
        const QString title = box->windowTitle();
        seen << title;
        const Qt::WindowFlags flags = box->windowFlags();
        if (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint))
            problems << title + ": minimise or maximise button";
        if (!(flags & Qt::WindowCloseButtonHint)) problems << title + ": no close button";
        // This holds for the hour box too, although hourBoxOnBadHours() shows that it has no
        // parent widget: the link to the window is between the native windows.
        if (box->windowHandle()->transientParent() != m_window->windowHandle())
            problems << title + ": not transient for the window";
        // The hour box is recognised by its title, the application name, which the other two boxes
        // of this test do not have.
        const QRect over = title == QCoreApplication::applicationName()
                               ? box->screen()->availableGeometry()
                               : m_window->frameGeometry();
        // Two pixels of tolerance take up the rounding of centres when sizes are odd.
        if ((box->frameGeometry().center() - over.center()).manhattanLength() > 2) {
            problems << QStringLiteral("%1: centre %2,%3, not %4,%5")
                            .arg(title)
                            .arg(box->frameGeometry().center().x())
                            .arg(box->frameGeometry().center().y())
                            .arg(over.center().x())
                            .arg(over.center().y());
        }
        // Without an icon the text is as far from the left edge as from the right.
        if (box->icon() == QMessageBox::NoIcon) {
            const QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
            // The rectangle of the drawn text, not of the label, moved into the box's coordinates.
            const QRect text =
                label->fontMetrics()
                    .boundingRect(label->contentsRect(), int(label->alignment()), label->text())
                    .translated(label->pos());
            const int left = text.left();
            // right() is the last pixel inside. In a box 300 px wide, text over 50 to 249 has 50
            // px on the left and 300 - 1 - 249 = 50 on the right.
            const int right = box->width() - 1 - text.right();
            if (std::abs(left - right) > 2)
                problems << QStringLiteral("%1: text %2 px from the left, %3 from the right")
                                .arg(title)
                                .arg(left)
                                .arg(right);
        }
    };
    Click("Btn1");  // the confirmation and the completion box
    // These two clicks are at the lower bounds and change nothing, so start and end are still 00
    // and 01 before the two clicks up.
    Click("BtnUD01");
    Click("BtnUD11");
    Click("BtnUD00");
    Click("BtnUD00");  // start 02, end 01: the hour box
    Click("Btn1");
    QCOMPARE(seen,
             (QStringList{"本当にやる?", "どうでもいいけど", QCoreApplication::applicationName()}));
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    QCOMPARE(m_window->windowIconText(), QCoreApplication::applicationName());
}

void tst_MainWindow::steppers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    // The bounds covered are 00 to 22 for the start, 01 to 23 for the end and 1 to 15 for the
    // interval. Clicks beyond a bound are lost: 25 clicks up from 00 end at 22, the last three
    // without effect.
    QTest::newRow("start down at 00 stays") << "BtnUD01" << 1 << "Label0"
                                            << "00";
    QTest::newRow("start up to 09") << "BtnUD00" << 9 << "Label0"
                                    << "09";
    QTest::newRow("start 09 up to 10") << "BtnUD00" << 10 << "Label0"
                                       << "10";
    QTest::newRow("start stops at 22") << "BtnUD00" << 25 << "Label0"
                                       << "22";
    QTest::newRow("end down at 01 stays") << "BtnUD11" << 1 << "Label1"
                                          << "01";
    QTest::newRow("end stops at 23") << "BtnUD10" << 25 << "Label1"
                                     << "23";
    QTest::newRow("interval up at 15 stays") << "BtnUD20" << 1 << "Label2"
                                             << "15";
    // 15 - 6 = 9, shown as "9": the interval has no leading zero, unlike the start and end hours.
    QTest::newRow("interval 10 down to 9") << "BtnUD21" << 6 << "Label2"
                                           << "9";
    QTest::newRow("interval 14 clicks to 1") << "BtnUD21" << 14 << "Label2"
                                             << "1";
    QTest::newRow("interval stops at 1") << "BtnUD21" << 20 << "Label2"
                                         << "1";
}

// Each stepper changes its own caption only, within its bounds, without wrapping.
void tst_MainWindow::steppers() {
    QFETCH(QString, button);
    QFETCH(int, clicks);
    QFETCH(QString, label);
    QFETCH(QString, caption);
    const QStringList labels{"Label0", "Label1", "Label2"};
    QStringList before;
    // The captions are taken before the clicks, so the two labels not under test can be compared
    // with their own earlier text.
    for (const QString& l : labels) before << Text(qPrintable(l));
    for (int i = 0; i < clicks; ++i) Click(qPrintable(button));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QCOMPARE(Text(qPrintable(labels[i])), labels[i] == label ? caption : before[i]);
    }
    QVERIFY(Control<QRadioButton>("RBtn00")->isChecked());
    QVERIFY(Control<QRadioButton>("RBtn10")->isChecked());
    QCOMPARE(Control<QDateEdit>("DTP0")->date(), QDate::currentDate());
}

void tst_MainWindow::radioGroupsAreIndependent() {
    QTest::mouseClick(Control<QRadioButton>("RBtn01"), Qt::LeftButton);
    QVERIFY(!Control<QRadioButton>("RBtn00")->isChecked());
    QVERIFY(Control<QRadioButton>("RBtn10")->isChecked());
    QTest::mouseClick(Control<QRadioButton>("RBtn11"), Qt::LeftButton);
    QVERIFY(Control<QRadioButton>("RBtn01")->isChecked());
    QVERIFY(!Control<QRadioButton>("RBtn10")->isChecked());

    // Execute now takes 640 x 480 at 32 bits.
    BoxAnswerer boxes({QMessageBox::No});
    Click("Btn1");
    QCOMPARE(boxes.shown.size(), 1);
    // 640 x 480 x 4 bytes are exactly 1200 KB, and the box shows one more than the pixels need.
    // 240 frames of 1201 KB are 288240 KB, or 281.48 MB, shown without the fraction.
    QVERIFY2(boxes.shown[0].contains("640X480の32bit画像:1枚あたり1201KB\n240枚の合計サイズ:281MB"),
             qPrintable(boxes.shown[0]));
}

// The whole default run: 00 to 01 o'clock at one frame in 15 seconds gives 3600 / 15 = 240 files.
void tst_MainWindow::executeOnDefaultsWritesTodaysFrames() {
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    Click("Btn1");
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(
        boxes.shown[0],
        QStringLiteral("0|本当にやる?|320X240の24bit画像:1枚あたり226KB\n240枚の合計サイズ:52MB\n\n"
                       "ハードディスクの残:10GB|4000,10000|yes default"));
    QVERIFY2(
        QRegularExpression("^0\\|どうでもいいけど\\|\\d+:\\d\\d:\\d\\d - \\d+:\\d\\d:\\d\\d\\|400$")
            .match(boxes.shown[1])
            .hasMatch(),
        qPrintable(boxes.shown[1]));

    const QString code = DateCode(QDate::currentDate());
    QCOMPARE(m_askedFolder, m_root->path() + '/' + code);
    // Frames lie in a folder for the hour inside the folder for the date, and each name begins
    // with the date code and goes on with the time. The last of the hour is 005945, as 01:00:00
    // itself is not drawn.
    const QDir hour(m_root->filePath(code + '/' + code + "00"));
    QCOMPARE(hour.entryList(QDir::Files).size(), 240);
    QVERIFY(hour.exists(code + "005945.bmp"));
    // The same count under the whole root shows that nothing was written outside that hour's
    // folder.
    QCOMPARE(FilesUnder(m_root->path()).size(), 240);
    QVERIFY(Control<QProgressBar>("PB0")->isHidden());
    QCOMPARE(Control<QProgressBar>("PB0")->maximum(), 240);
    QCOMPARE(Control<QProgressBar>("PB0")->value(), 240);  // full before it was hidden
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// A date picked in the picker names the tree and the captions; the run asks for the output root
// under the busy cursor.
void tst_MainWindow::executeTakesThePickersDate() {
    Control<QDateEdit>("DTP0")->setDate(QDate(2001, 2, 3));
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    Click("Btn1");
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(m_askedFolder, m_root->path() + "/010203");
    const QStringList files = FilesUnder(m_root->path());
    QCOMPARE(files.size(), 240);
    // 3 February 2001 gives the code 010203, then hour 00 for the folder and time 000000 for the
    // first frame.
    QCOMPARE(files.first(), QStringLiteral("010203/01020300/010203000000.bmp"));
    QCOMPARE(m_cursorsAtRoot.size(), 2);  // the estimate's, then the run's
    QCOMPARE(m_cursorsAtRoot.last(), int(Qt::WaitCursor));
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_MainWindow::theUsersFolderIsMadeOnlyAfterYes_data() {
    QTest::addColumn<int>("freeKB");
    QTest::addColumn<int>("answer");
    // -1 is kept apart from 0 because an empty folder would also be wrong after No: the folder
    // itself must not exist.
    QTest::addColumn<int>("files");  // under the folder; -1: no folder
    QTest::newRow("Yes") << kTenGiB << int(QMessageBox::Yes) << 240;
    QTest::newRow("No") << kTenGiB << int(QMessageBox::No) << -1;
    // 500000 KB is refused although 240 frames of 226 KB need only 54240 KB, so the check asks for
    // more than the run's own size.
    QTest::newRow("too little room") << 500000 << int(QMessageBox::Ok) << -1;
}

// Installed system-wide the tree goes to the user's folder, made only for a run that goes ahead;
// before that its disk is its parent's.
void tst_MainWindow::theUsersFolderIsMadeOnlyAfterYes() {
    QFETCH(int, freeKB);
    QFETCH(int, answer);
    QFETCH(int, files);
    const QString user = m_root->filePath("dayframes");
    QString measured;
    // This test uses a window of its own, with the user's folder as an additional option. Its
    // button is found through that window, since Control() would look in m_window.
    MainWindow window(WindowOptions{[user] { return user.toStdString() + '/'; },
                                    [&](const std::string& root, const std::string&) {
                                        measured = QString::fromStdString(root);
                                        return freeKB;
                                    },
                                    QLocale("ja_JP"), CaptionFont(96, QStringLiteral("DejaVu Sans")),
                                    user});
    window.show();
    BoxAnswerer boxes({QMessageBox::StandardButton(answer), QMessageBox::Ok});
    QTest::mouseClick(window.findChild<QPushButton*>("Btn1"), Qt::LeftButton);
    // The folder does not exist when the space is asked, so the question must name the temporary
    // folder above it, with the closing slash.
    QCOMPARE(measured, m_root->path() + '/');
    QCOMPARE(QFileInfo::exists(user), files >= 0);
    if (files >= 0) QCOMPARE(FilesUnder(user).size(), files);
}

void tst_MainWindow::executeStops_data() {
    QTest::addColumn<int>("freeKB");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box");
    QTest::newRow("No") << kTenGiB << int(QMessageBox::No) << "0|本当にやる?|";
    // Here the single box is the refusal, answered with Ok; no confirmation comes before it.
    QTest::newRow("too little room") << 500000 << int(QMessageBox::Ok) << "0|無茶だ、やめろ|";
}

// Nothing is written, and the free space is asked again at the next press.
void tst_MainWindow::executeStops() {
    QFETCH(int, freeKB);
    QFETCH(int, answer);
    QFETCH(QString, box);
    m_freeKB = freeKB;
    // Two presses, each with its own BoxAnswerer, show that the free space is asked afresh:
    // m_queries must equal the number of the press.
    for (int press = 1; press <= 2; ++press) {
        BoxAnswerer boxes({QMessageBox::StandardButton(answer)});
        Click("Btn1");
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].startsWith(box), qPrintable(boxes.shown[0]));
        QCOMPARE(m_queries, press);
    }
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 0);
}

void tst_MainWindow::hourBoxOnBadHours() {
    // Equal hours are refused as well as reversed ones, so the start has to be before the end.
    Click("BtnUD00");  // start 01 = end 01
    BoxAnswerer boxes;
    Click("Btn1");
    QCOMPARE(boxes.shown, QStringList{"0|" + QCoreApplication::applicationName() +
                                      "|そんなアホな時間設定があるかい|400"});
    QCOMPARE(boxes.parents, QList<QWidget*>{nullptr});  // centred on the screen, not the window
    // The hours are checked before the disk, so a refused press never asks for the free space.
    QCOMPARE(m_queries, 0);
}

// A plain file where the date folder goes: the run fails at its first frame; the report names
// the path, and the window is usable again.
void tst_MainWindow::failingRunIsReported() {
    const QString code = DateCode(QDate::currentDate());
    // With a file in that place no folder can be made under the same name, and the system answers
    // ENOTDIR. The confirmation still appears, because the free-space callback does not look at
    // the disk.
    QVERIFY(WriteAll(m_root->filePath(code), QByteArray()));

    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    Click("Btn1");
    QCOMPARE(boxes.shown.size(), 2);
    const QString path =
        QDir(m_root->path()).absoluteFilePath(code + '/' + code + "00/" + code + "000000.bmp");
    QCOMPARE(boxes.shown[1],
             QStringLiteral("3|%1|ファイル \"%2\" (%3) を作成できません.|400")
                 .arg(QCoreApplication::applicationName(), path, SystemErrorText(ENOTDIR)));
    QCOMPARE(boxes.parents[1], m_window.get());  // the window's, active or not
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(Control<QProgressBar>("PB0")->isHidden());
    QVERIFY(m_window->isVisible());
    // A click that still works shows that the controls were enabled again after the failure.
    Click("BtnUD10");
    QCOMPARE(Text("Label1"), QStringLiteral("02"));
}

// The program's own path is read only inside the handler: a failure there is the failure box,
// and the window goes on.
void tst_MainWindow::unreadableProgramPathIsReportedAtExecute() {
    // Takes the place of the window from init(). The constructor must not ask for the root, or the
    // Failure would leave it here instead of being shown at Execute.
    m_window = std::make_unique<MainWindow>(WindowOptions{
        []() -> std::string { throw Failure(SystemErrorText(ENAMETOOLONG)); },
        [this](const std::string&, const std::string&) { return ++m_queries, m_freeKB; },
        QLocale("ja_JP"), CaptionFont(96, QStringLiteral("DejaVu Sans"))});
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The second press must give the same box as the first, so one failure leaves nothing behind
    // that changes the next attempt.
    for (int press = 0; press < 2; ++press) {
        BoxAnswerer boxes;
        Click("Btn1");
        QCOMPARE(boxes.shown, QStringList{QStringLiteral("3|%1|%2.|400")
                                              .arg(QCoreApplication::applicationName(),
                                                   SystemErrorText(ENAMETOOLONG))});
    }
    // The root is asked before the free space, so after its failure the second callback is never
    // reached.
    QCOMPARE(m_queries, 0);
    Click("BtnUD00");
    QCOMPARE(Text("Label0"), QStringLiteral("01"));
}

// The close request arrives while frames are being written (the run lets Qt repaint); the run
// goes on to its end and the window stays open.
void tst_MainWindow::closeDuringRunIsIgnored() {
    BoxAnswerer boxes({QMessageBox::Yes, QMessageBox::Ok});
    int closesDuringRun = 0;
    boxes.afterAnswer = [&] {
        // A visible progress bar is the sign that a run is going on, so close() is called only
        // then. The count of 1 afterwards proves that the request really fell within the run.
        if (Control<QProgressBar>("PB0")->isVisible()) {
            ++closesDuringRun;
            m_window->close();
        }
    };
    Click("Btn1");
    QCOMPARE(closesDuringRun, 1);
    QCOMPARE(boxes.shown.size(), 2);
    QVERIFY(boxes.shown[1].startsWith("0|どうでもいいけど|"));
    QCOMPARE(FilesUnder(m_root->path()).size(), 240);
    QVERIFY(m_window->isVisible());
    // With no run going on the same call must close the window, so the refusal lasts only as long
    // as the run.
    m_window->close();
    QVERIFY(!m_window->isVisible());
}

void tst_MainWindow::scrollsInsteadOfMoving() {
    // The position is taken relative to the scrolled content, not to the visible part, so
    // scrolling does not change it. Only a layout that moves its controls would.
    const QPoint execute = Control<QPushButton>("Btn1")->mapTo(m_window->widget(), QPoint());
    m_window->resize(120, 120);
    // The bars appear once the resize has been handled, so the test polls for the first of them
    // before it looks at the other.
    QTRY_VERIFY(m_window->horizontalScrollBar()->isVisible());
    QVERIFY(m_window->verticalScrollBar()->isVisible());
    QCOMPARE(Control<QPushButton>("Btn1")->mapTo(m_window->widget(), QPoint()), execute);
    m_window->resize(500, 500);
    QTRY_VERIFY(!m_window->horizontalScrollBar()->isVisible());
    QCOMPARE(Control<QPushButton>("Btn1")->mapTo(m_window->widget(), QPoint()), execute);
}

// Supplies main() with a QApplication, which initTestCase() uses through qApp. The .moc file is
// included below because a class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(tst_MainWindow)
#include "tst_main_window.moc"
