#include "look.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QScreen>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

#include "font_faces.h"

namespace {

// Room a title bar takes besides its title: the window icon and up to three buttons with their
// padding, as openbox and most window managers draw them.
constexpr int kTitleBarChrome = 110;

class LookStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // The radio boxes are 48 and 72 px wide: a tighter gap keeps "24bit" and "320 X 240"
        // whole in the fallback faces too.
        if (metric == PM_RadioButtonLabelSpacing) return 3;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

void LoadBundledFaces(const std::string& programFolder) {
    const QDir fonts(QFile::decodeName(QByteArray::fromStdString(programFolder)) +
                     QStringLiteral("fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
}

QFont WindowFace(int pixels) {
    QFont font(kJapaneseFace);
    font.setPixelSize(pixels);
    return font;
}

void SetUpLook(QApplication& app) {
    app.setStyle(new LookStyle);  // the application owns it
    QApplication::setFont(WindowFace(kWindowFontPixels));
}

Box::Box(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
         QWidget* owner, bool onScreen)
    : QMessageBox(icon, title, text, buttons, onScreen ? nullptr : owner),
      m_owner(owner),
      m_onScreen(onScreen) {
    setTextFormat(Qt::PlainText);  // paths may hold '<'
    auto* grid = qobject_cast<QGridLayout*>(layout());
    if (!grid) return;
    if (icon == NoIcon) {
        // Without an icon its column would still indent the text: the text spans both columns
        // instead, its block centred, so that it stands as far from either edge.
        for (int i = grid->count() - 1; i >= 0; --i) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            if (column == 0 && columns == 1 && !grid->itemAt(i)->widget()) delete grid->takeAt(i);
        }
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            grid->removeWidget(label);
            grid->addWidget(label, 0, 0, 1, grid->columnCount(), Qt::AlignHCenter | Qt::AlignTop);
        }
    }
    QFont bold = font();
    bold.setBold(true);
    const int needed = QFontMetrics(bold).horizontalAdvance(title) + kTitleBarChrome;
    // QMessageBox sizes itself from its layout, so a spacer across the bottom is what holds.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

QRect Box::Area() const {
    if (!m_onScreen && m_owner) return m_owner->window()->frameGeometry();
    return screen() ? screen()->availableGeometry() : QRect();
}

void Box::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);  // sizes the box, then places it by Qt's own guess
    QWindow* self = windowHandle();
    QWindow* owner = m_owner ? m_owner->window()->windowHandle() : nullptr;
    if (!self) return;
    if (owner) self->setTransientParent(owner);
    const QRect area = Area();
    if (!area.isValid()) return;
    // A frame not known yet (the window manager adds it once the box is mapped) is guessed from
    // the owner's, less the resize handle a fixed-size box does not get; the box's client area
    // then goes where that frame would put it.
    const bool known = !self->frameMargins().isNull();
    QMargins frame = known ? self->frameMargins() : owner ? owner->frameMargins() : QMargins();
    if (!known) frame.setBottom(frame.left());
    const QSize outer = size().grownBy(frame);
    const QPoint corner(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2);
    if (known) {
        self->setFramePosition(corner);
    } else {
        self->setPosition(corner + QPoint(frame.left(), frame.top()));
    }
}

void Box::changeEvent(QEvent* event) {
    QMessageBox::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // A box waiting for an answer never leaves the screen, nor takes the main window with it.
    QTimer::singleShot(0, this, [this] {
        if (m_owner) m_owner->window()->showNormal();
        showNormal();
        raise();
        activateWindow();
    });
}
