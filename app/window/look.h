#pragma once

#include <QFont>
#include <QMessageBox>
#include <QPointer>
#include <string>

class QApplication;

// The look the window was laid out for, the same on every machine: the window face at 12 px for
// every control and box, no icons on dialog buttons, and the radio buttons' tighter gap after
// the indicator. Call once, after RegisterFaceSubstitutions().
void SetUpLook(QApplication& app);

// Adds the faces that travel with the program (`programFolder` + "fonts/*.ttf"), so that the
// layout's own face is there on a machine that has none of ours. Call before any font is made.
void LoadBundledFaces(const std::string& programFolder);

// The window's font and every box's: the window face at 12 px.
inline constexpr int kWindowFontPixels = 12;

// The window face ("ＭＳ Ｐゴシック" as substituted) at a pixel size.
QFont WindowFace(int pixels);

// Every box of the program. Wide enough for the window manager to show its whole title; the
// text, when no icon stands beside it, as far from the left edge as from the right; a dialog's
// hints (a close button only), and a box minimised all the same (openbox offers it for every
// dialog) comes straight back with the main window; transient for `owner` (the main window) and
// kept above it, with its frame centred on the owner's frame, or on the screen when `onScreen`.
class Box : public QMessageBox {
public:
    Box(Icon icon, const QString& title, const QString& text, StandardButtons buttons,
        QWidget* owner, bool onScreen = false);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect Area() const;  // what the box's frame is centred on

    QPointer<QWidget> m_owner;
    bool m_onScreen;
};
