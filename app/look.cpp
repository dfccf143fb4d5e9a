#include "look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QProxyStyle>
#include <QSpacerItem>

#include "font_faces.h"

namespace {

// Room a title bar takes besides its caption: the window icon and three buttons with their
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

QFont WindowFace(int pixels) {
    QFont font(kJapaneseFace);
    font.setPixelSize(pixels);
    return font;
}

void SetUpLook(QApplication& app) {
    app.setStyle(new LookStyle);  // the application owns it
    QApplication::setFont(WindowFace(kWindowFontPixels));
}

void FitTitle(QMessageBox& box) {
    QFont title = box.font();
    title.setBold(true);
    const int needed = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarChrome;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid) return;
    // QMessageBox sizes itself from its layout, so a spacer across the bottom is what holds.
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}
