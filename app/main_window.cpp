#include "main_window.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <cstring>
#include <functional>
#include <map>
#include <span>
#include <string_view>

#include "application.h"
#include "font_faces.h"
#include "look.h"
#include "output_names.h"

// Off unless asked for (QT_LOGGING_RULES=dayframes.window=true): scripts that start the
// program wait for this line instead of guessing.
Q_LOGGING_CATEGORY(lcWindow, "dayframes.window", QtWarningMsg)

namespace {

constexpr QPoint kWindowPosition(192, 107);
constexpr QSize kWindowSize(247, 280);  // outer size, frame and title bar included
constexpr int kFrameWaitMs = 2000;      // how long a window manager may take to add its frame
constexpr int kLabelFontPixels = 16;

// A stepped value's caption: the hours with two digits, the interval plain.
QString ValueText(int n, int value) {
    return kSettingRanges[n].twoDigits ? TwoDigitText(value) : QString::number(value);
}

// A push button that Enter presses as well as Space, as a focused button is pressed on the
// platform the window was laid out for. Only the focused one: the window has no default button.
class PushButton : public QPushButton {
public:
    explicit PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
        m_flash.setSingleShot(true);
        m_flash.setInterval(100);
        QObject::connect(&m_flash, &QTimer::timeout, this, [this] { setDown(false); });
    }

protected:
    // Each press of Enter and each repeat of a held one clicks at once, with the pressed look
    // for a moment after.
    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers others = event->modifiers() & ~Qt::KeypadModifier;
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            others == Qt::NoModifier) {
            click();
            if (isVisible() && isEnabled()) {
                setDown(true);
                m_flash.start();
            }
            return;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    QTimer m_flash;
};

// The picker as a date picker with a drop-down calendar is used from the keyboard: Tab leaves it
// at once; Left and Right go from field to field (year, month, day), Up and Down change the
// field; F4 and Alt+Down open the calendar, where Enter takes the day and Escape closes it.
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(const QLocale& locale, QWidget* parent) : QDateEdit(parent) {
        setLocale(locale);
        setCalendarPopup(true);
        QCalendarWidget* calendar = calendarWidget();
        calendar->setLocale(locale);
        if (locale.language() == QLocale::Japanese) YearBeforeMonth(calendar);
        lineEdit()->installEventFilter(this);
    }

    void OpenCalendar() {
        // The calendar opens as a click on the drop-down arrow opens it.
        const QPoint arrow(width() - 4, height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, arrow, mapToGlobal(arrow), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        mousePressEvent(&press);
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                QWidget::focusNextPrevChild(key->key() == Qt::Key_Tab &&
                                            !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return QDateEdit::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const int key = event->key();
        if ((key == Qt::Key_F4 && mods == Qt::NoModifier) ||
            (key == Qt::Key_Down && mods == Qt::AltModifier)) {
            OpenCalendar();
            return;
        }
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && mods == Qt::NoModifier) {
            const int next = currentSectionIndex() + (key == Qt::Key_Right ? 1 : -1);
            if (next >= 0 && next < sectionCount()) setCurrentSectionIndex(next);
            setSelectedSection(currentSection());
            m_movedOnItself = false;
            return;
        }
        // "2024/03/15" as people type it: once a field is full the picker moves to the next by
        // itself, and the separator typed after it is that move, not one more.
        const QString text = event->text();
        const bool separator =
            text.size() == 1 && !text[0].isDigit() && text[0].isPrint() && !text[0].isSpace();
        if (separator && m_movedOnItself) {
            m_movedOnItself = false;
            return;
        }
        const int before = currentSectionIndex();
        QDateEdit::keyPressEvent(event);
        m_movedOnItself = text.size() == 1 && text[0].isDigit() && currentSectionIndex() != before;
    }

    // A click on a field selects the whole field, so that what is typed replaces it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            !lineEdit()->hasSelectedText()) {
            m_movedOnItself = false;
            QTimer::singleShot(0, this, [this] { setSelectedSection(currentSection()); });
        }
        return QDateEdit::eventFilter(watched, event);
    }

    void focusInEvent(QFocusEvent* event) override {
        m_movedOnItself = false;
        QDateEdit::focusInEvent(event);
    }

private:
    // "2024年12月" rather than "12月 2024": the year button first, with its 年.
    static void YearBeforeMonth(QCalendarWidget* calendar) {
        auto* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
        auto* month = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_monthbutton"));
        auto* year = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_yearbutton"));
        auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
        auto* row = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
        if (!row || !month || !year || !yearEdit) return;
        const int monthAt = row->indexOf(month);
        const int yearAt = row->indexOf(year);
        if (monthAt < 0 || yearAt <= monthAt) return;
        delete row->takeAt(yearAt);
        delete row->takeAt(monthAt);
        row->insertWidget(monthAt, year);
        row->insertWidget(yearAt, month);
        yearEdit->setSuffix(QStringLiteral("年"));
        // The button takes the edit's text when the shown month changes; once now.
        calendar->setCurrentPage(calendar->yearShown(), calendar->monthShown());
        static_cast<QToolButton*>(year)->setText(yearEdit->text());
    }

    bool m_movedOnItself = false;  // the last digit typed filled a field and moved on
};

// A radio button as the layout's platform has them: every arrow key moves to the group's next
// (Down, Right) or previous (Up, Left) button, wrapping at the ends, and selects it.
class RadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        const bool arrow =
            key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        if (!arrow || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QRadioButton::keyPressEvent(event);
            return;
        }
        const QList<RadioButton*> group =
            parentWidget()->findChildren<RadioButton*>(Qt::FindDirectChildrenOnly);
        const int step = key == Qt::Key_Down || key == Qt::Key_Right ? 1 : -1;
        RadioButton* next = group[(group.indexOf(this) + step + group.size()) % group.size()];
        next->setChecked(true);
        next->setFocus(Qt::TabFocusReason);
    }
};

// A radio group is one tab stop, at its checked button; arrows move within the group.
void TabStopWhenChecked(QRadioButton* radio) {
    const auto update = [radio](bool checked) {
        radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    update(radio->isChecked());
    QObject::connect(radio, &QRadioButton::toggled, radio, update);
}

// Every text a label of the strip can show: the steppers' whole ranges for the three values.
QStringList TextsOf(const QLabel* label) {
    const QString name = label->objectName();
    if (name.size() != 6 || name.back() > u'2') return {label->text()};
    const int n = name.back().digitValue();
    QStringList texts;
    for (int v = kSettingRanges[n].lower; v <= kSettingRanges[n].upper; ++v)
        texts << ValueText(n, v);
    return texts;
}

// The strip was laid out for the window face's advances at 16 px. Where another face resolves
// (a machine without ours), the labels take it a whole pixel smaller at a time until every text
// they can show fits its box, in width and in height: never clipped, never spilling.
int FittingLabelPixels(const QList<QLabel*>& labels) {
    int pixels = kLabelFontPixels;
    for (; pixels > 1; --pixels) {
        const QFontMetrics metrics(WindowFace(pixels));
        bool fits = true;
        for (const QLabel* label : labels) {
            fits = fits && metrics.height() <= label->height();
            for (const QString& text : TextsOf(label))
                fits = fits && metrics.horizontalAdvance(text) <= label->width();
        }
        if (fits) break;
    }
    return pixels;
}

QPushButton* MakeButton(const char* caption, QWidget* parent, std::function<void()> onClick) {
    auto* button = new PushButton(QString::fromUtf8(caption), parent);
    if (onClick) {
        QObject::connect(button, &QPushButton::clicked, button,
                         [onClick = std::move(onClick)] { DispatchHandler(onClick); });
    }
    return button;
}

QProgressBar* MakeProgressBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    // Segmented, not smooth.
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid gray; background: white; }"
                       "QProgressBar::chunk { background: #000080; width: 6px; margin: 1px; }"));
    bar->hide();
    return bar;
}

QGroupBox* MakeGroup(QWidget* parent) {
    auto* group = new QGroupBox(parent);
    group->setFocusPolicy(Qt::NoFocus);
    return group;
}

QLabel* MakeLabel(const char* caption, bool rightAligned, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setAutoFillBackground(true);  // opaque white box
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignTop | (rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    label->setWordWrap(false);
    return label;
}

QString PickerFormat(const QLocale& locale);

QDateEdit* MakeDatePicker(const QLocale& locale, QWidget* parent) {
    auto* date = new DatePicker(locale, parent);
    date->setDisplayFormat(PickerFormat(locale));
    date->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    return date;
}

// A date format the picker can edit in any century: a two-digit year becomes four digits.
QString PickerFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return format;
}

}  // namespace

TForm1::TForm1(WindowOptions options, QWidget* parent)
    : QScrollArea(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIconText(Application::Title());  // the taskbar's entry
    setFont(WindowFace(kWindowFontPixels));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // the scroll area is no tab stop; only the controls are
    BuildControls();
    m_runView = std::make_unique<QtRunView>(this, PB0);
    m_boxes = std::make_unique<QtEstimateBoxes>(this);
    Application::SetReportParent(this);
    move(kWindowPosition);
    resize(kWindowSize);
    FormCreate();
}

TForm1::~TForm1() = default;

// One row of the window's layout: a control's name, kind, place, caption and tab order.
struct TForm1::ControlRow {
    // Value: a label whose caption is its value's, from the ranges table ("Label" + number).
    enum class Kind {
        Button,
        Stepper,
        Progress,
        Group,
        Radio,
        Label,
        RightLabel,
        Value,
        RightValue,
        Date
    };
    static constexpr int kNoTabStop = -1;

    const char* name;
    Kind kind;
    const char* parent;  // nullptr: the window
    int left, top, width, height;
    const char* caption;
    int tabOrder;  // among the controls of the same parent
    Fill fill;     // sets the member of this name
};

// Every control of the window, as the layout gives it.
std::span<const TForm1::ControlRow> TForm1::ControlTable() {
    using Kind = ControlRow::Kind;
    constexpr int kNoTabStop = ControlRow::kNoTabStop;
    static constexpr ControlRow kControls[] = {
        {"Btn1", Kind::Button, nullptr, 72, 8, 75, 25, "Execute", 0, &Member<&TForm1::Btn1>},
        {"PB0", Kind::Progress, nullptr, 40, 48, 150, 16, "", 10, &Member<&TForm1::PB0>},
        {"GB0", Kind::Group, nullptr, 16, 80, 81, 68, "", 2, &Member<&TForm1::GB0>},
        {"RBtn00", Kind::Radio, "GB0", 8, 16, 48, 17, "24bit", 0, &Member<&TForm1::RBtn00>},
        {"RBtn01", Kind::Radio, "GB0", 8, 40, 48, 17, "32bit", 1, &Member<&TForm1::RBtn01>},
        {"GB1", Kind::Group, nullptr, 112, 80, 105, 68, "", 3, &Member<&TForm1::GB1>},
        {"RBtn10", Kind::Radio, "GB1", 8, 16, 72, 17, "320 X 240", 0, &Member<&TForm1::RBtn10>},
        {"RBtn11", Kind::Radio, "GB1", 8, 40, 72, 17, "640 X 480", 1, &Member<&TForm1::RBtn11>},
        {"Label0", Kind::Value, nullptr, 32, 160, 16, 16, "", kNoTabStop, &Member<&TForm1::Label0>},
        {"Label3", Kind::Label, nullptr, 48, 160, 19, 16, ":00", kNoTabStop,
         &Member<&TForm1::Label3>},
        {"Label4", Kind::Label, nullptr, 67, 160, 16, 16, "～", kNoTabStop,
         &Member<&TForm1::Label4>},
        {"Label1", Kind::Value, nullptr, 83, 160, 16, 16, "", kNoTabStop, &Member<&TForm1::Label1>},
        {"Label5", Kind::Label, nullptr, 99, 160, 30, 16, ":00", kNoTabStop,
         &Member<&TForm1::Label5>},
        {"Label2", Kind::RightValue, nullptr, 129, 160, 16, 16, "", kNoTabStop,
         &Member<&TForm1::Label2>},
        {"Label6", Kind::Label, nullptr, 145, 160, 42, 16, "秒ごと", kNoTabStop,
         &Member<&TForm1::Label6>},
        {"BtnUD00", Kind::Stepper, nullptr, 32, 176, 17, 17, "↑", 4, &Member<&TForm1::BtnUD00>},
        {"BtnUD01", Kind::Stepper, nullptr, 49, 176, 17, 17, "↓", 5, &Member<&TForm1::BtnUD01>},
        {"BtnUD10", Kind::Stepper, nullptr, 84, 176, 17, 17, "↑", 6, &Member<&TForm1::BtnUD10>},
        {"BtnUD11", Kind::Stepper, nullptr, 101, 176, 17, 17, "↓", 7, &Member<&TForm1::BtnUD11>},
        {"BtnUD20", Kind::Stepper, nullptr, 137, 176, 17, 17, "↑", 8, &Member<&TForm1::BtnUD20>},
        {"BtnUD21", Kind::Stepper, nullptr, 154, 176, 17, 17, "↓", 9, &Member<&TForm1::BtnUD21>},
        {"DTP0", Kind::Date, nullptr, 24, 208, 186, 20, "", 1, &Member<&TForm1::DTP0>},
    };
    return kControls;
}

QWidget* TForm1::MakeControl(const ControlRow& row, QWidget* parent) {
    using Kind = ControlRow::Kind;
    switch (row.kind) {
        case Kind::Button:
            return MakeButton(row.caption, parent, [this] { Btn1Click(); });
        case Kind::Stepper: {
            auto* button = MakeButton(row.caption, parent, nullptr);
            connect(button, &QPushButton::clicked, this,
                    [this, button] { DispatchHandler([this, button] { BtnUpDnClick(button); }); });
            return button;
        }
        case Kind::Progress:
            return MakeProgressBar(parent);
        case Kind::Group:
            return MakeGroup(parent);
        case Kind::Radio:
            return new RadioButton(QString::fromUtf8(row.caption), parent);
        case Kind::Label:
        case Kind::RightLabel:
            return MakeLabel(row.caption, row.kind == Kind::RightLabel, parent);
        case Kind::Value:
        case Kind::RightValue: {
            const int n = row.name[std::strlen(row.name) - 1] - '0';
            return MakeLabel(ValueText(n, kSettingRanges[n].initial).toUtf8().constData(),
                             row.kind == Kind::RightValue, parent);
        }
        case Kind::Date:
            return MakeDatePicker(m_options.locale, parent);
    }
    return nullptr;
}

void TForm1::BuildControls() {
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    setWidget(client);
    setWidgetResizable(true);  // grows with the window; the controls never move
    viewport()->setBackgroundRole(QPalette::Window);

    QRect extent;
    // The tab chain: by the window's tab order, a group's buttons by theirs right after it.
    std::map<std::pair<int, int>, QWidget*> tabChain;
    std::map<std::string_view, int> groupTabOrder;
    for (const ControlRow& row : ControlTable()) {
        QWidget* parent =
            row.parent ? client->findChild<QWidget*>(QString::fromLatin1(row.parent)) : client;
        QWidget* w = MakeControl(row, parent);
        if (row.kind == ControlRow::Kind::Group) groupTabOrder[row.name] = row.tabOrder;
        w->setObjectName(QString::fromLatin1(row.name));
        w->setGeometry(row.left, row.top, row.width, row.height);
        row.fill(*this, w);
        if (parent == client) extent = extent.united(w->geometry());
        if (row.tabOrder == ControlRow::kNoTabStop || row.kind == ControlRow::Kind::Group) continue;
        tabChain[row.parent ? std::pair(groupTabOrder.at(row.parent), row.tabOrder)
                            : std::pair(row.tabOrder, -1)] = w;
    }
    client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);

    const QList<QLabel*> labels = {Label0, Label1, Label2, Label3, Label4, Label5, Label6};
    const QFont labelFont = WindowFace(FittingLabelPixels(labels));
    for (QLabel* label : labels) label->setFont(labelFont);
    qCDebug(lcWindow, "label face: %s %dpx, window face: %s",
            qPrintable(QFontInfo(labelFont).family()), labelFont.pixelSize(),
            qPrintable(QFontInfo(font()).family()));

    QWidget* previous = nullptr;
    for (const auto& [order, w] : tabChain) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }

    RBtn00->setChecked(true);
    RBtn10->setChecked(true);
    for (QRadioButton* radio : {RBtn00, RBtn01, RBtn10, RBtn11}) TabStopWhenChecked(radio);
    Btn1->setFocus();
}

void TForm1::FormCreate() { DTP0->setDate(QDate::currentDate()); }

RunSettings TForm1::TakeRunSettings() const {
    RunSettings s;
    s.EndHour = static_cast<std::uint8_t>(Label1->text().toUInt());
    s.IntervalSeconds = static_cast<std::uint8_t>(Label2->text().toUInt());
    s.StartHour = static_cast<std::uint8_t>(Label0->text().toUInt());
    s.FrameSize = RBtn10->isChecked() ? FrameSizeChoice::Size320x240 : FrameSizeChoice::Size640x480;
    s.ColourDepth = RBtn00->isChecked() ? ColourDepthChoice::Bits24 : ColourDepthChoice::Bits32;
    s.RunDate = DTP0->date();
    return s;
}

void TForm1::Btn1Click() {
    const RunSettings settings = TakeRunSettings();
    const auto freeSpaceKB = [&] {
        const std::string root = m_options.outputRoot();
        return m_options.freeSpaceKB(root, DateFolderPath(root, settings.RunDate));
    };
    const std::optional<std::int32_t> count =
        ConfirmRun(settings, *m_boxes, freeSpaceKB, m_options.locale.decimalPoint());
    if (!count) return;

    m_running = true;
    const auto idleAgain = qScopeGuard([this] { m_running = false; });
    RunFrames(settings, *count, *m_runView,
              {m_options.outputRoot, m_options.locale, m_options.captionFont});
}

void TForm1::BtnUpDnClick(QObject* sender) {
    // "BtnUD" + value number + direction (0 up, 1 down).
    const QString name = sender->objectName();
    const int n = name.at(name.size() - 2).digitValue();
    const int d = name.at(name.size() - 1).digitValue();
    Q_ASSERT(n >= 0 && n <= 2);
    const QString labelName = QStringLiteral("Label") + QString::number(n);

    auto v = static_cast<std::uint8_t>(findChild<QLabel*>(labelName)->text().toUInt());
    if (d == 0) {
        if (v < kSettingRanges[n].upper) ++v;
    } else {
        if (v > kSettingRanges[n].lower) --v;
    }
    findChild<QLabel*>(labelName)->setText(ValueText(n, v));
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A run cannot be cancelled; a close request during one is dropped.
    if (m_running) {
        event->ignore();
        return;
    }
    QScrollArea::closeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    if (m_sized) return;
    m_sized = true;
    qCDebug(lcWindow, "shown: %s", qPrintable(objectName()));
    // The outer size includes the frame, which a window manager adds a few milliseconds after
    // the window is shown: the size is corrected at the first move, resize or expose of the
    // native window that knows it. Without a window manager no frame comes, and the window
    // keeps 247 x 280 as it is.
    QWindow* native = windowHandle();
    if (!native || FitFrame()) return;
    native->installEventFilter(this);
    QTimer::singleShot(kFrameWaitMs, this, [this] {
        if (QWindow* w = windowHandle()) w->removeEventFilter(this);
    });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == windowHandle() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) && FitFrame()) {
        watched->removeEventFilter(this);
    }
    return QScrollArea::eventFilter(watched, event);
}

bool TForm1::FitFrame() {
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) return false;
    resize(kWindowSize.shrunkBy(frame));
    move(kWindowPosition);  // a window's position is its frame's corner
    return true;
}
