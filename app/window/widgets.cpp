#include "widgets.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>

#include "look.h"

namespace {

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

}  // namespace

// A radio group is one tab stop, at its checked button; arrows move within the group.
void TabStopWhenChecked(QRadioButton* radio) {
    const auto update = [radio](bool checked) {
        radio->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    };
    update(radio->isChecked());
    QObject::connect(radio, &QRadioButton::toggled, radio, update);
}

QPushButton* MakePushButton(const QString& caption, QWidget* parent) {
    return new PushButton(caption, parent);
}

QRadioButton* MakeRadioButton(const QString& caption, QWidget* parent) {
    return new RadioButton(caption, parent);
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

QLabel* MakeLabel(const QString& caption, bool rightAligned, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setAutoFillBackground(true);  // opaque white box
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::white);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignTop | (rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    label->setWordWrap(false);
    return label;
}

int FittingPixels(const QList<QLabel*>& labels,
                  const std::function<QStringList(const QLabel*)>& textsOf, int pixels) {
    for (; pixels > 1; --pixels) {
        const QFontMetrics metrics(WindowFace(pixels));
        bool fits = true;
        for (const QLabel* label : labels) {
            fits = fits && metrics.height() <= label->height();
            for (const QString& text : textsOf(label))
                fits = fits && metrics.horizontalAdvance(text) <= label->width();
        }
        if (fits) break;
    }
    return pixels;
}

namespace {

constexpr int kFrameWaitMs = 2000;  // how long a window manager may take to add its frame

class OuterGeometry : public QObject {
public:
    OuterGeometry(QWidget* window, const QRect& outer)
        : QObject(window), m_window(window), m_outer(outer) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && type == QEvent::Show && !m_shown) {
            m_shown = true;
            QWindow* native = m_window->windowHandle();
            if (native && !Fit()) {
                native->installEventFilter(this);
                QTimer::singleShot(kFrameWaitMs, this, [this] {
                    if (QWindow* w = m_window->windowHandle()) w->removeEventFilter(this);
                });
            }
        } else if (watched == m_window->windowHandle() &&
                   (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Expose) &&
                   Fit()) {
            watched->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool Fit() {  // false while the frame is not known
        const QMargins frame = m_window->windowHandle()->frameMargins();
        if (frame.isNull()) return false;
        m_window->resize(m_outer.size().shrunkBy(frame));
        m_window->move(m_outer.topLeft());  // a window's position is its frame's corner
        return true;
    }

    QWidget* m_window;
    QRect m_outer;
    bool m_shown = false;
};

}  // namespace

void KeepOuterGeometry(QWidget* window, const QRect& outer) {
    window->move(outer.topLeft());
    window->resize(outer.size());
    new OuterGeometry(window, outer);
}
