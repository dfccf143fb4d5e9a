#pragma once

#include <QFont>
#include <QLocale>
#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include "free_space.h"
#include "qt_ui.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// What the window takes from outside; tests pass their own.
struct WindowOptions {
    std::function<std::string()> outputRoot;  // the executable's folder
    FreeSpaceQuery freeSpaceKB;
    QLocale locale;  // the system's
    QFont captionFont;
    QString shownFolder = {};  // under the summary: a system-wide install's user folder; else empty
};

// The one window. The run's inputs live in its controls: the captions of the start, end and
// interval labels, the two radio groups and the date picker. Controls sit at fixed places; when
// the window is smaller than they need, it scrolls. Its code names each control by its role;
// the layout's names (Btn1, Label0, ...) are the control table's data and the controls'
// objectName.
class MainWindow : public QScrollArea {
    Q_OBJECT
public:
    explicit MainWindow(WindowOptions options, QWidget* parent = nullptr);
    ~MainWindow() override;

    void ShowToday();
    void ExecuteClicked();
    void StepperClicked(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sets a control member from the widget the control table made for it.
    using Fill = void (*)(MainWindow& form, QWidget* widget);
    template <auto Control>
    static void Member(MainWindow& form, QWidget* widget) {
        using Type = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Control)>>;
        form.*Control = static_cast<Type*>(widget);
    }

    struct ControlRow;
    static std::span<const ControlRow> ControlTable();
    QWidget* MakeControl(const ControlRow& row, QWidget* parent);

    void BuildControls();
    RunSettings TakeRunSettings() const;
    QLabel* ValueLabel(int n) const;  // the label of kSettingRanges[n]

    QPushButton* m_execute = nullptr;
    QPushButton* m_startUp = nullptr;
    QPushButton* m_startDown = nullptr;
    QPushButton* m_endUp = nullptr;
    QPushButton* m_endDown = nullptr;
    QPushButton* m_intervalUp = nullptr;
    QPushButton* m_intervalDown = nullptr;
    QDateEdit* m_date = nullptr;
    QGroupBox* m_depthGroup = nullptr;
    QRadioButton* m_depth24 = nullptr;
    QRadioButton* m_depth32 = nullptr;
    QGroupBox* m_sizeGroup = nullptr;
    QRadioButton* m_size320 = nullptr;
    QRadioButton* m_size640 = nullptr;
    QLabel* m_startHour = nullptr;
    QLabel* m_endHour = nullptr;
    QLabel* m_interval = nullptr;
    QLabel* m_startMinutes = nullptr;
    QLabel* m_until = nullptr;
    QLabel* m_endMinutes = nullptr;
    QLabel* m_intervalUnit = nullptr;
    QProgressBar* m_progress = nullptr;

    WindowOptions m_options;
    std::unique_ptr<QtRunView> m_runView;
    std::unique_ptr<QtEstimateBoxes> m_boxes;
    bool m_running = false;
    bool m_shown = false;
};
