#pragma once

#include <QList>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// The controls of the window as the platform it was laid out for has them: what they do with
// the keyboard, and how they look. Each made as a child of `parent`.

// A push button that Enter presses as well as Space, once for every press and key repeat, as a
// focused button is pressed there. Only the focused one: the window has no default button.
QPushButton* MakePushButton(const QString& caption, QWidget* parent);

// A radio button whose arrow keys move to the group's next (Down, Right) or previous (Up, Left)
// button, wrapping at the ends, and select it.
QRadioButton* MakeRadioButton(const QString& caption, QWidget* parent);

// A radio group is one tab stop, at its checked button.
void TabStopWhenChecked(QRadioButton* radio);

// The segmented progress bar, hidden until a run shows it.
QProgressBar* MakeProgressBar(QWidget* parent);

QGroupBox* MakeGroup(QWidget* parent);

// An opaque white label, its text at the top, left or right.
QLabel* MakeLabel(const QString& caption, bool rightAligned, QWidget* parent);

// The strip was laid out for the window face's advances at `pixels`. Where another face
// resolves (a machine without ours), the labels take it a whole pixel smaller at a time until
// every text each can show (`textsOf`) fits its box, in width and in height: never clipped,
// never spilling. The pixel size that fits.
int FittingPixels(const QList<QLabel*>& labels,
                  const std::function<QStringList(const QLabel*)>& textsOf, int pixels);

// Puts `window` at `outer`, its frame and title bar included. The frame is added by a window
// manager a few milliseconds after the window is shown: the size is corrected at the first move,
// resize or expose of the native window that knows it. Without a window manager no frame comes,
// and the window keeps the outer size as its own.
void KeepOuterGeometry(QWidget* window, const QRect& outer);
