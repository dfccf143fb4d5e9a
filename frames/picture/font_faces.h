#pragma once

#include <QFont>
#include <QLocale>
#include <QString>
#include <string>

// The Windows face names the tool asks for, and the installed faces that stand in for them.
// One place for the caption and the window alike.
inline const QString kJapaneseFace = QStringLiteral("ＭＳ Ｐゴシック");
inline const QString kWesternFace = QStringLiteral("MS Sans Serif");

// Maps both names to faces Debian ships (Monapo, Ume, IPA and other Japanese Gothics; DejaVu
// Sans). Call once, before any of these fonts is made.
void RegisterFaceSubstitutions();

// The screen's pixels per inch: Qt 6 scales the window by the device pixel ratio and reports the
// logical dpi of the scaled screen, so the two together give the real figure (120 at Xft.dpi
// 120: 96 x 1.25).
int ScreenPpi(double logicalDpiY, double devicePixelRatio);

// The screen the layout was drawn for; the caption's size where there is no screen to ask.
inline constexpr int kLayoutPpi = 96;

// Em height round(20 * ppi / 72), halves up: 27 px at 96 ppi, 33 at 120, 40 at 144; at least 1,
// since a font of 0 px draws nothing.
int CaptionPixelSize(int ppi);

// The caption font: the Japanese face where the system locale is Japanese, the Western one
// elsewhere, regular, at CaptionPixelSize(ppi).
QFont CaptionFont(int ppi, const QLocale& systemLocale);
QFont CaptionFont(int ppi, const QString& face);
