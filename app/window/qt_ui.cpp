#include "qt_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QProgressBar>

#include "application.h"
#include "look.h"

namespace {

// Often enough for the bar to be seen moving and for the desktop not to think the window hung.
constexpr qint64 kRepaintMs = 50;

int ShowBox(QWidget* window, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
            bool onScreen = false) {
    Box box(QMessageBox::NoIcon, caption, text, buttons, window, onScreen);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

QtRunView::QtRunView(QWidget* window, QProgressBar* progress)
    : m_window(window), m_progress(progress) {
    m_sinceRepaint.start();
}

QTime QtRunView::CurrentTime() { return QTime::currentTime(); }

void QtRunView::SetBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtRunView::RestoreCursor() { QApplication::restoreOverrideCursor(); }

void QtRunView::SetProgressMinimum(int value) { m_progress->setMinimum(value); }

void QtRunView::SetProgressMaximum(int value) {
    m_maximum = value;
    m_progress->setMaximum(value);
}

void QtRunView::SetProgressPosition(int value) {
    m_value = value;
    m_progress->setValue(value);
}

void QtRunView::ShowProgress() {
    m_progress->show();
    Repaint();
}

void QtRunView::HideProgress() {
    m_progress->setValue(m_value);  // a failed run leaves the bar where it stopped
    m_progress->hide();
}

void QtRunView::StepProgress() {
    ++m_value;
    if (m_value >= m_maximum) {
        m_progress->setValue(m_value);  // the full count, before the bar is hidden
    } else if (m_sinceRepaint.hasExpired(kRepaintMs)) {
        m_progress->setValue(m_value);
        Repaint();
    }
}

void QtRunView::Repaint() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceRepaint.start();
}

void QtRunView::ShowMessage(const QString& caption, const QString& text) {
    ShowBox(m_window, caption, text, QMessageBox::Ok, QMessageBox::Ok);
}

QtEstimateBoxes::QtEstimateBoxes(QWidget* window) : m_window(window) {}

void QtEstimateBoxes::ShowHourBox(const QString& text) {
    // Owned by the window like every box, but centred on the screen, as the layout has it.
    ShowBox(m_window, Application::Title(), text, QMessageBox::Ok, QMessageBox::Ok, true);
}

void QtEstimateBoxes::ShowRefusal(const QString& caption, const QString& summary) {
    ShowBox(m_window, caption, summary, QMessageBox::Ok, QMessageBox::Ok);
}

RunOutcome QtEstimateBoxes::AskConfirmation(const QString& caption, const QString& summary) {
    return ShowBox(m_window, caption, summary, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::Yes) != QMessageBox::No
               ? RunOutcome::GoAhead
               : RunOutcome::Declined;
}
