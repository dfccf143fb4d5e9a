/*
 * Builds the main window from a table of controls and starts a run from its Execute button.
 * BuildControls() walks ControlTable() once, makes each widget, stores it in its member and tags
 * value labels and steppers with properties. The label texts are the only store of the hours and
 * the interval: StepperClicked() rewrites them and TakeRunSettings() parses them back.
 * ExecuteClicked() takes the settings, asks for confirmation and runs the frames with m_running
 * set, which makes closeEvent() drop close requests.
 */
#include "main_window.h"

#include <sys/stat.h>

#include <QCloseEvent>
#include <QDateEdit>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <map>
#include <span>
#include <string_view>

#include "application.h"
#include "date_picker.h"
#include "folders.h"
#include "font_faces.h"
#include "look.h"
#include "output_names.h"
#include "widgets.h"

// Off unless asked for (QT_LOGGING_RULES=dayframes.window=true): scripts that start the
// program wait for this line instead of guessing.
Q_LOGGING_CATEGORY(lcWindow, "dayframes.window", QtWarningMsg)

namespace {

constexpr QPoint kWindowPosition(192, 107);
constexpr QSize kWindowSize(247, 280);  // outer size, frame and title bar included
constexpr int kLabelFontPixels = 16;
// On a value's label and its steppers: the value's number; on a stepper: its step.
constexpr const char* kValueProperty = "dayframesValue";
constexpr const char* kStepProperty = "dayframesStep";

// A stepped value's caption: the hours with two digits, the interval plain.
QString ValueText(int n, int value) {
    return kSettingRanges[n].twoDigits ? TwoDigitText(value) : QString::number(value);
}

// Every text a label of the strip can show: the steppers' whole ranges for the three values.
QStringList TextsOf(const QLabel* label) {
    // A label without the property has a fixed caption. For a value the whole range is listed, not
    // just the number shown now, so that the font size chosen in BuildControls() still fits after
    // later clicks.
    const QVariant value = label->property(kValueProperty);
    if (!value.isValid()) return {label->text()};
    const int n = value.toInt();
    QStringList texts;
    for (int v = kSettingRanges[n].lower; v <= kSettingRanges[n].upper; ++v)
        texts << ValueText(n, v);
    return texts;
}

// An empty onClick leaves the button unconnected. The steppers need that, because their handler
// takes the button itself, which exists only once this has returned.
QPushButton* MakeButton(const char* caption, QWidget* parent, std::function<void()> onClick) {
    QPushButton* button = MakePushButton(QString::fromUtf8(caption), parent);
    if (onClick) {
        QObject::connect(button, &QPushButton::clicked, button,
                         [onClick = std::move(onClick)] { DispatchHandler(onClick); });
    }
    return button;
}

}  // namespace

MainWindow::MainWindow(WindowOptions options, QWidget* parent)
    : QScrollArea(parent), m_options(std::move(options)) {
    // The object name, not the title, is what showEvent() writes to the log.
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    setWindowIconText(Application::Title());  // the taskbar's entry
    setFont(WindowFace(kWindowFontPixels));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);  // the scroll area is no tab stop; only the controls are
    // Has to come before the lines below: the run view is given m_progress and ShowToday() sets
    // m_date, and both members are filled in here.
    BuildControls();
    m_runView = std::make_unique<QtRunView>(this, m_progress);
    m_boxes = std::make_unique<QtEstimateBoxes>(this);
    Application::SetReportParent(this);
    KeepOuterGeometry(this, QRect(kWindowPosition, kWindowSize));
    ShowToday();
}

MainWindow::~MainWindow() = default;

// One row of the window's layout: a control's name, kind, place, caption and tab order, and for
// a value's label and its steppers the value's number (kSettingRanges) and the step.
struct MainWindow::ControlRow {
    // Value: a label whose caption is its value's, from the ranges table.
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
    // Not 0, because a value's number is an index into kSettingRanges and 0 is a valid one.
    static constexpr int kNoValue = -1;

    // Becomes the widget's object name. The `parent` of a radio button's row must repeat its
    // group's name exactly, since the group is looked up by it.
    const char* name;
    Kind kind;
    const char* parent;  // nullptr: the window
    // Relative to the parent's corner: RBtn11 at 8, 40 inside GB1 at 112, 80 stands at 120, 120 in
    // the window.
    int left, top, width, height;
    const char* caption;
    int tabOrder;  // among the controls of the same parent
    Fill fill;     // sets the member of this control
    int value = kNoValue;
    int step = 0;  // a stepper's: +1 up, -1 down
};

// Every control of the window, as the layout gives it.
std::span<const MainWindow::ControlRow> MainWindow::ControlTable() {
    using Kind = ControlRow::Kind;
    constexpr int kNoTabStop = ControlRow::kNoTabStop;
    // A group's row must stand before the rows of its buttons: BuildControls() finds the parent
    // among the widgets already made, and looks up the group's tab order with at(), which throws
    // when the group is not there yet. The array is static because the returned span points into
    // it.
    static constexpr ControlRow kControls[] = {
        {"Btn1", Kind::Button, nullptr, 72, 8, 75, 25, "Execute", 0,
         &Member<&MainWindow::m_execute>},
        {"PB0", Kind::Progress, nullptr, 40, 48, 150, 16, "", 10, &Member<&MainWindow::m_progress>},
        {"GB0", Kind::Group, nullptr, 16, 80, 81, 68, "", 2, &Member<&MainWindow::m_depthGroup>},
        {"RBtn00", Kind::Radio, "GB0", 8, 16, 48, 17, "24bit", 0, &Member<&MainWindow::m_depth24>},
        {"RBtn01", Kind::Radio, "GB0", 8, 40, 48, 17, "32bit", 1, &Member<&MainWindow::m_depth32>},
        {"GB1", Kind::Group, nullptr, 112, 80, 105, 68, "", 3, &Member<&MainWindow::m_sizeGroup>},
        {"RBtn10", Kind::Radio, "GB1", 8, 16, 72, 17, "320 X 240", 0,
         &Member<&MainWindow::m_size320>},
        {"RBtn11", Kind::Radio, "GB1", 8, 40, 72, 17, "640 X 480", 1,
         &Member<&MainWindow::m_size640>},
        {"Label0", Kind::Value, nullptr, 32, 160, 16, 16, "", kNoTabStop,
         &Member<&MainWindow::m_startHour>, kStartHourNumber},
        {"Label3", Kind::Label, nullptr, 48, 160, 19, 16, ":00", kNoTabStop,
         &Member<&MainWindow::m_startMinutes>},
        {"Label4", Kind::Label, nullptr, 67, 160, 16, 16, "～", kNoTabStop,
         &Member<&MainWindow::m_until>},
        {"Label1", Kind::Value, nullptr, 83, 160, 16, 16, "", kNoTabStop,
         &Member<&MainWindow::m_endHour>, kEndHourNumber},
        {"Label5", Kind::Label, nullptr, 99, 160, 30, 16, ":00", kNoTabStop,
         &Member<&MainWindow::m_endMinutes>},
        {"Label2", Kind::RightValue, nullptr, 129, 160, 16, 16, "", kNoTabStop,
         &Member<&MainWindow::m_interval>, kIntervalNumber},
        {"Label6", Kind::Label, nullptr, 145, 160, 42, 16, "秒ごと", kNoTabStop,
         &Member<&MainWindow::m_intervalUnit>},
        {"BtnUD00", Kind::Stepper, nullptr, 32, 176, 17, 17, "↑", 4,
         &Member<&MainWindow::m_startUp>, kStartHourNumber, +1},
        {"BtnUD01", Kind::Stepper, nullptr, 49, 176, 17, 17, "↓", 5,
         &Member<&MainWindow::m_startDown>, kStartHourNumber, -1},
        {"BtnUD10", Kind::Stepper, nullptr, 84, 176, 17, 17, "↑", 6, &Member<&MainWindow::m_endUp>,
         kEndHourNumber, +1},
        {"BtnUD11", Kind::Stepper, nullptr, 101, 176, 17, 17, "↓", 7,
         &Member<&MainWindow::m_endDown>, kEndHourNumber, -1},
        {"BtnUD20", Kind::Stepper, nullptr, 137, 176, 17, 17, "↑", 8,
         &Member<&MainWindow::m_intervalUp>, kIntervalNumber, +1},
        {"BtnUD21", Kind::Stepper, nullptr, 154, 176, 17, 17, "↓", 9,
         &Member<&MainWindow::m_intervalDown>, kIntervalNumber, -1},
        {"DTP0", Kind::Date, nullptr, 24, 208, 186, 20, "", 1, &Member<&MainWindow::m_date>},
    };
    return kControls;
}

// Makes the widget and connects its clicks; name, geometry, properties and member are set by
// BuildControls() afterwards.
QWidget* MainWindow::MakeControl(const ControlRow& row, QWidget* parent) {
    using Kind = ControlRow::Kind;
    switch (row.kind) {
        case Kind::Button:
            return MakeButton(row.caption, parent, [this] { ExecuteClicked(); });
        case Kind::Stepper: {
            auto* button = MakeButton(row.caption, parent, nullptr);
            // The number and step are not captured, as the button gets those properties only after
            // this method returns; StepperClicked() reads them at the click.
            connect(button, &QPushButton::clicked, this, [this, button] {
                DispatchHandler([this, button] { StepperClicked(button); });
            });
            return button;
        }
        case Kind::Progress:
            return MakeProgressBar(parent);
        case Kind::Group:
            return MakeGroup(parent);
        case Kind::Radio:
            return MakeRadioButton(QString::fromUtf8(row.caption), parent);
        case Kind::Label:
        case Kind::RightLabel:
            return MakeLabel(QString::fromUtf8(row.caption), row.kind == Kind::RightLabel, parent);
        case Kind::Value:
        case Kind::RightValue:
            // The caption column is ignored for values: the first text comes from the range's
            // initial value, so the table and the ranges cannot disagree.
            return MakeLabel(ValueText(row.value, kSettingRanges[row.value].initial),
                             row.kind == Kind::RightValue, parent);
        case Kind::Date:
            return MakeDatePicker(m_options.locale, parent);
    }
    // Each Kind returns from the switch. A new one needs its own case, because BuildControls()
    // uses the result without testing it for null.
    return nullptr;
}

void MainWindow::BuildControls() {
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("client"));
    client->setAutoFillBackground(true);
    setWidget(client);
    setWidgetResizable(true);  // grows with the window; the controls never move
    viewport()->setBackgroundRole(QPalette::Window);

    // The smallest rectangle around the window's direct children. Controls inside a group are left
    // out, as their geometry is relative to the group.
    QRect extent;
    // The tab chain: by the window's tab order, a group's buttons by theirs right after it.
    std::map<std::pair<int, int>, QWidget*> tabChain;
    // The keys are views of the table's string literals, which outlive the map.
    std::map<std::string_view, int> groupTabOrder;
    for (const ControlRow& row : ControlTable()) {
        QWidget* parent =
            row.parent ? client->findChild<QWidget*>(QString::fromLatin1(row.parent)) : client;
        QWidget* w = MakeControl(row, parent);
        if (row.kind == ControlRow::Kind::Group) groupTabOrder[row.name] = row.tabOrder;
        w->setObjectName(QString::fromLatin1(row.name));
        w->setGeometry(row.left, row.top, row.width, row.height);
        if (row.value != ControlRow::kNoValue) w->setProperty(kValueProperty, row.value);
        if (row.step != 0) w->setProperty(kStepProperty, row.step);
        row.fill(*this, w);
        if (parent == client) extent = extent.united(w->geometry());
        // A group takes no focus itself; its order only becomes the first half of its buttons'
        // keys.
        if (row.tabOrder == ControlRow::kNoTabStop || row.kind == ControlRow::Kind::Group) continue;
        // The map sorts by pair, which puts a group's buttons in the group's place: Execute is (0,
        // -1), the date (1, -1), RBtn00 (2, 0), RBtn01 (2, 1), RBtn10 (3, 0) and the first stepper
        // (4, -1). Two controls with the same key would overwrite each other and one would drop
        // out of the chain, so orders must be unique within a parent.
        tabChain[row.parent ? std::pair(groupTabOrder.at(row.parent), row.tabOrder)
                            : std::pair(row.tabOrder, -1)] = w;
    }
    // QRect::right() and bottom() name the last pixel inside, hence the + 1. By the table the size
    // is 217 by 228, from GB1's right edge (112 + 105) and the date's bottom edge (208 + 20). In a
    // smaller window the scroll area shows scroll bars rather than squeezing the client.
    client->setMinimumSize(extent.right() + 1, extent.bottom() + 1);

    const QList<QLabel*> labels = {m_startHour, m_endHour,    m_interval,    m_startMinutes,
                                   m_until,     m_endMinutes, m_intervalUnit};
    // One size serves all the labels, so that the pieces of the strip, hours, ":00" and unit, read
    // as one line of text.
    const QFont labelFont = WindowFace(FittingPixels(labels, TextsOf, kLabelFontPixels));
    for (QLabel* label : labels) label->setFont(labelFont);
    qCDebug(lcWindow, "label face: %s %dpx, window face: %s",
            qPrintable(QFontInfo(labelFont).family()), labelFont.pixelSize(),
            qPrintable(QFontInfo(font()).family()));

    QWidget* previous = nullptr;
    for (const auto& [order, w] : tabChain) {
        if (previous) setTabOrder(previous, w);
        previous = w;
    }

    // One button of each group starts checked, so TakeRunSettings() can test a single button and
    // take unchecked to mean the other choice.
    m_depth24->setChecked(true);
    m_size320->setChecked(true);
    for (QRadioButton* radio : {m_depth24, m_depth32, m_size320, m_size640})
        TabStopWhenChecked(radio);
    m_execute->setFocus();
}

void MainWindow::ShowToday() { m_date->setDate(QDate::currentDate()); }

// Numbers are read back from the label texts. toUInt() parses in base 10, so a padded "08" gives
// 8, and text that is no number would give 0. The narrowing to 8 bits holds as long as the upper
// limits in kSettingRanges stay within 255.
RunSettings MainWindow::TakeRunSettings() const {
    RunSettings s;
    s.EndHour = static_cast<std::uint8_t>(m_endHour->text().toUInt());
    s.IntervalSeconds = static_cast<std::uint8_t>(m_interval->text().toUInt());
    s.StartHour = static_cast<std::uint8_t>(m_startHour->text().toUInt());
    s.FrameSize =
        m_size320->isChecked() ? FrameSizeChoice::Size320x240 : FrameSizeChoice::Size640x480;
    s.ColourDepth = m_depth24->isChecked() ? ColourDepthChoice::Bits24 : ColourDepthChoice::Bits32;
    s.RunDate = m_date->date();
    return s;
}

void MainWindow::ExecuteClicked() {
    // Taken once, so the run uses the very settings that were confirmed, even if a control changes
    // later.
    const RunSettings settings = TakeRunSettings();
    const std::string root = m_options.outputRoot();
    // The root has to end in a slash, because its last character is cut off before the parent is
    // sought: "/data/frames/" becomes "/data/frames", which lies in "/data".
    const auto freeSpaceKB = [&] {
        // A root not made yet (the user's folder before the first run) lies on its parent's disk.
        const std::string measured = IsFolder(root) ? root : FolderOf(root.substr(0, root.size() - 1));
        return m_options.freeSpaceKB(measured, DateFolderPath(root, settings.RunDate));
    };
    FolderShownBoxes withFolder(*m_boxes, m_options.shownFolder);
    // The two arms have different types, so the cast to the shared base lets the reference bind to
    // either object without a copy. withFolder is a local of this method and therefore lives as
    // long as `boxes`.
    EstimateBoxes& boxes =
        m_options.shownFolder.isEmpty() ? static_cast<EstimateBoxes&>(*m_boxes) : withFolder;
    const Confirmation confirmation =
        ConfirmRun(settings, boxes, freeSpaceKB, m_options.locale.decimalPoint());
    if (!confirmation.GoesAhead()) return;
    // Made only after Yes, as --output makes it; a failure shows at the run's first folder.
    mkdir(root.c_str(), 0777);

    m_running = true;
    // Also resets the flag when RunFrames() throws; otherwise the window would refuse to close
    // from then on. The exception itself travels on to the DispatchHandler() set up in
    // MakeButton(), which reports it.
    const auto idleAgain = qScopeGuard([this] { m_running = false; });
    RunFrames(settings, *m_runView,
              {m_options.outputRoot, m_options.locale, m_options.captionFont});
}

// Moves one value by one and stops at the ends of its range. Start and end hour are not compared
// with each other here.
void MainWindow::StepperClicked(QObject* sender) {
    const int n = sender->property(kValueProperty).toInt();
    const int step = sender->property(kStepProperty).toInt();
    QLabel* label = ValueLabel(n);
    auto v = static_cast<std::uint8_t>(label->text().toUInt());
    // The limit is tested before the step because v is an unsigned byte: stepping down from 0
    // would wrap to 255.
    if (step > 0 && v < kSettingRanges[n].upper) ++v;
    if (step < 0 && v > kSettingRanges[n].lower) --v;
    label->setText(ValueText(n, v));
}

// StepperClicked() uses the result without a null test, so each stepper's number must also belong
// to one of these three labels.
QLabel* MainWindow::ValueLabel(int n) const {
    for (QLabel* label : {m_startHour, m_endHour, m_interval})
        if (label->property(kValueProperty).toInt() == n) return label;
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A run cannot be cancelled; a close request during one is dropped.
    if (m_running) {
        event->ignore();
        return;
    }
    QScrollArea::closeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Qt sends a show event each time the window is shown again, for example after being hidden;
    // the flag keeps the log line to the first one.
    if (m_shown) return;
    m_shown = true;
    qCDebug(lcWindow, "shown: %s", qPrintable(objectName()));
}
