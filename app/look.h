#pragma once

#include <QFont>

class QApplication;
class QMessageBox;

// The look the window was laid out for, the same on every machine: the window face at 12 px for
// every control and box, no icons on dialog buttons, and the radio buttons' tighter gap after
// the indicator. Call once, after RegisterFaceSubstitutions().
void SetUpLook(QApplication& app);

// The window's font and every box's: the window face at 12 px.
inline constexpr int kWindowFontPixels = 12;

// The window face ("ＭＳ Ｐゴシック" as substituted) at a pixel size.
QFont WindowFace(int pixels);

// Widens a message box so that the window manager has room for its whole title beside the
// title bar's buttons.
void FitTitle(QMessageBox& box);
