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

// The one window. The run's inputs live in its controls: the captions of Label0/1/2, the two
// radio groups and the date picker. Controls sit at fixed places; when the window is smaller
// than they need, it scrolls.
class TForm1 : public QScrollArea {
    Q_OBJECT
public:
    explicit TForm1(WindowOptions options, QWidget* parent = nullptr);
    ~TForm1() override;

    void FormCreate();
    void Btn1Click();
    void BtnUpDnClick(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sets a control member from the widget the control table made for it.
    using Fill = void (*)(TForm1& form, QWidget* widget);
    template <auto Control>
    static void Member(TForm1& form, QWidget* widget) {
        using Type = std::remove_pointer_t<std::remove_reference_t<decltype(form.*Control)>>;
        form.*Control = static_cast<Type*>(widget);
    }

    struct ControlRow;
    static std::span<const ControlRow> ControlTable();
    QWidget* MakeControl(const ControlRow& row, QWidget* parent);

    void BuildControls();
    RunSettings TakeRunSettings() const;
    QLabel* ValueLabel(int n) const;  // the label of kSettingRanges[n]

    QPushButton* Btn1 = nullptr;
    QPushButton* BtnUD00 = nullptr;
    QPushButton* BtnUD01 = nullptr;
    QPushButton* BtnUD10 = nullptr;
    QPushButton* BtnUD11 = nullptr;
    QPushButton* BtnUD20 = nullptr;
    QPushButton* BtnUD21 = nullptr;
    QDateEdit* DTP0 = nullptr;
    QGroupBox* GB0 = nullptr;
    QRadioButton* RBtn00 = nullptr;
    QRadioButton* RBtn01 = nullptr;
    QGroupBox* GB1 = nullptr;
    QRadioButton* RBtn10 = nullptr;
    QRadioButton* RBtn11 = nullptr;
    QLabel* Label0 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QProgressBar* PB0 = nullptr;

    WindowOptions m_options;
    std::unique_ptr<QtRunView> m_runView;
    std::unique_ptr<QtEstimateBoxes> m_boxes;
    bool m_running = false;
    bool m_shown = false;
};
