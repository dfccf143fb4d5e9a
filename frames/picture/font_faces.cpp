#include "font_faces.h"

#include <QFontDatabase>
#include <algorithm>
#include <cmath>

void RegisterFaceSubstitutions() {
    // Chosen by advances, not by coverage: the window's label boxes were laid out for this face's
    // widths. Monapo gives them exactly ("00" 16, ":00" 19, "～" 16, "秒ごと" 42 at 16 px).
    // 梅Pゴシック must be named in Japanese: under a Japanese locale its Latin name "Ume P Gothic"
    // goes to the wider UmePlus face. IPAGothic's figures still fit (its colon does not); the
    // proportional IPA and VL faces draw the figures a quarter wider.
    QFont::insertSubstitutions(
        kJapaneseFace,
        {QStringLiteral("Monapo"), QStringLiteral("梅Pゴシック"), QStringLiteral("IPAGothic"),
         QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"), QStringLiteral("VL Gothic"),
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
