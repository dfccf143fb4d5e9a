#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

// Answers the real message boxes of the window as they open, from a timer, with the scripted
// buttons in turn (then OK), and writes down each box as "icon|caption|text|buttons".
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QList<QMessageBox::StandardButton> answers = {}) : m_answers(answers) {
        connect(&m_timer, &QTimer::timeout, this, &BoxAnswerer::Poll);
        m_timer.start(10);
    }

    QStringList shown;
    QList<QWidget*> parents;                         // each box's parent widget
    std::function<void()> afterAnswer;               // runs once the box has been answered
    std::function<void(QMessageBox*)> beforeAnswer;  // sees the box as it is shown

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == m_last) return;
        m_last = box;
        parents << box->parentWidget();
        QStringList buttons;
        for (QAbstractButton* b : box->buttons())
            buttons << QString::number(int(box->standardButton(b)), 16);
        const bool yesDefault =
            box->defaultButton() && box->standardButton(box->defaultButton()) == QMessageBox::Yes;
        shown << QStringLiteral("%1|%2|%3|%4%5")
                     .arg(int(box->icon()))
                     .arg(box->windowTitle(), box->text(), buttons.join(u','),
                          yesDefault ? "|yes default" : "");
        if (beforeAnswer) beforeAnswer(box);
        const QMessageBox::StandardButton answer =
            m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
        QAbstractButton* button = box->button(answer);
        if (button) {
            button->click();
        } else {
            box->reject();
        }
        if (afterAnswer) QTimer::singleShot(0, this, afterAnswer);
    }

    QTimer m_timer;
    QList<QMessageBox::StandardButton> m_answers;
    QMessageBox* m_last = nullptr;
};
