#pragma once

#include <QElapsedTimer>
#include <QPointer>

#include "confirm.h"
#include "run.h"

class QProgressBar;
class QWidget;

// The run's screen on the window: the progress bar, the hourglass, the clock and the completion
// box. While frames are written it lets Qt repaint now and then, but handles no input. Steps are
// counted and reach the bar only at those repaints and at the last step: setting a QProgressBar's
// value costs far more than writing a frame's file, and the bar is not painted in between anyway.
class QtRunView : public RunView {
public:
    QtRunView(QWidget* window, QProgressBar* progress);

    QTime CurrentTime() override;
    void SetBusyCursor() override;
    void RestoreCursor() override;
    void SetProgressMinimum(int value) override;
    void SetProgressMaximum(int value) override;
    void SetProgressPosition(int value) override;
    void ShowProgress() override;
    void HideProgress() override;
    void StepProgress() override;
    void ShowMessage(const QString& caption, const QString& text) override;

private:
    void Repaint();

    QWidget* m_window;
    QProgressBar* m_progress;
    QElapsedTimer m_sinceRepaint;
    int m_value = 0;  // the bar's position, ahead of what it shows
    int m_maximum = 0;
};

// The estimate's boxes as Qt message boxes, none with an icon.
class QtEstimateBoxes : public EstimateBoxes {
public:
    explicit QtEstimateBoxes(QWidget* window);

    void ShowHourBox(const QString& text) override;
    void ShowRefusal(const QString& caption, const QString& summary) override;
    RunOutcome AskConfirmation(const QString& caption, const QString& summary) override;

private:
    QWidget* m_window;
};
