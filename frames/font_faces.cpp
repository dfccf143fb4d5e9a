#include "font_faces.h"

#include <algorithm>
#include <cmath>

void RegisterFaceSubstitutions() {
    // IPAGothic first: its figures are half an em wide, as the window's 16-px label boxes
    // were laid out for; the proportional IPA and VL faces draw them a quarter wider.
    QFont::insertSubstitutions(kJapaneseFace,
                               {QStringLiteral("IPAGothic"), QStringLiteral("IPAPGothic"),
                                QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("TakaoGothic")});
    QFont::insertSubstitutions(kWesternFace,
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                QStringLiteral("Noto Sans")});
}

int ScreenPpi(double logicalDpiY, double devicePixelRatio) {
    return static_cast<int>(std::lround(logicalDpiY * devicePixelRatio));
}

int CaptionPixelSize(int ppi) { return std::max(1, (20 * ppi * 2 + 72) / 144); }

QFont CaptionFont(int ppi, const QString& face) {
    QFont font(face);
    font.setPixelSize(CaptionPixelSize(ppi));
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

QFont CaptionFont(int ppi, const QLocale& systemLocale) {
    return CaptionFont(ppi,
                       systemLocale.language() == QLocale::Japanese ? kJapaneseFace : kWesternFace);
}
