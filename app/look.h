#pragma once

#include <QFont>

class QApplication;
class QMessageBox;

// The look the window was laid out for, the same on every machine: the window face at 12 px for
// every control and box, no icons on dialog buttons, and the radio buttons' tighter gap after
// the indicator. Call once, after RegisterFaceSubstitutions().
void SetUpLook(QApplication& app);

// The window face ("ＭＳ Ｐゴシック" as substituted) at a pixel size.
QFont WindowFace(int pixels);

// Widens a message box so that the window manager has room for its whole caption beside the
// title bar's buttons.
void FitCaption(QMessageBox& box);
