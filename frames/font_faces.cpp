#include "font_faces.h"

void RegisterFaceSubstitutions() {
    QFont::insertSubstitutions(kJapaneseFace, {QStringLiteral("IPAPGothic"), QStringLiteral("IPAexGothic"),
                                               QStringLiteral("IPAGothic"), QStringLiteral("VL PGothic"),
                                               QStringLiteral("Noto Sans CJK JP"),
                                               QStringLiteral("TakaoPGothic")});
    QFont::insertSubstitutions(kWesternFace, {QStringLiteral("DejaVu Sans"),
                                              QStringLiteral("Liberation Sans"),
                                              QStringLiteral("Noto Sans")});
}

int CaptionPixelSize(int ppi) { return (20 * ppi * 2 + 72) / 144; }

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
    return CaptionFont(ppi, systemLocale.language() == QLocale::Japanese ? kJapaneseFace : kWesternFace);
}
