#include "painting.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <limits>

#include "failure.h"

namespace {

constexpr int kCaptionLeft = 50;
constexpr int kCaptionTop = 50;
constexpr int kHatchSpacing = 8;

void SetPixel(std::uint8_t* row, int x, int bytesPerPixel, std::uint8_t r, std::uint8_t g,
              std::uint8_t b) {
    std::uint8_t* p = row + static_cast<std::size_t>(x) * bytesPerPixel;
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

[[noreturn]] void ThrowNoCanvas() {
    throw Failure(QCoreApplication::translate("dayframes", "Canvas に対する描画ができません"));
}

}  // namespace

namespace {

// The ground of columns [x0, x1) of rows [y0, y1): red, and inside the 1-px red ring every row
// and column at a multiple of 8 black.
void PaintGround(FrameRaster& raster, int x0, int x1, int y0, int y1) {
    const int w = raster.Width();
    const int h = raster.Height();
    const int bpp = raster.BytesPerPixel();
    x0 = std::max(x0, 0);
    x1 = std::min(x1, w);
    y0 = std::max(y0, 0);
    y1 = std::min(y1, h);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* row = raster.Row(y);
        const bool inRows = y >= 1 && y < h - 1;
        for (int x = x0; x < x1; ++x) {
            const bool hatch =
                inRows && x >= 1 && x < w - 1 && (y % kHatchSpacing == 0 || x % kHatchSpacing == 0);
            SetPixel(row, x, bpp, hatch ? 0 : 255, 0, 0);
        }
    }
}

}  // namespace

void PaintFrameBackground(FrameRaster& raster) {
    PaintGround(raster, 0, raster.Width(), 0, raster.Height());
}

CaptionGlyphs::CaptionGlyphs(const QFont& font, std::string_view alphabet) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) ThrowNoCanvas();
    const QFontMetrics metrics(font);
    const int ascent = metrics.ascent();
    m_lineHeight = ascent + metrics.descent();
    // Room for glyphs that reach past their advance on either side.
    const int pad = std::max(font.pixelSize(), metrics.height());

    for (const char c : alphabet) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= m_glyphs.size()) continue;
        const QChar ch(code);
        Glyph& glyph = m_glyphs[code];
        glyph.advance = metrics.horizontalAdvance(ch);

        QImage image(glyph.advance + 2 * pad, m_lineHeight, QImage::Format_ARGB32_Premultiplied);
        if (image.isNull()) ThrowNoCanvas();
        image.fill(Qt::transparent);
        QPainter painter;
        if (!painter.begin(&image)) ThrowNoCanvas();
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(pad, ascent, QString(ch));
        painter.end();

        int first = image.width();
        int last = -1;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) != 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        if (last < first) {
            // A blank, such as the space; a face that draws no figure would make a day of
            // unreadable frames, so it is refused before any is written.
            if (c >= '0' && c <= '9') ThrowNoCanvas();
            continue;
        }
        glyph.left = first - pad;
        glyph.width = last - first + 1;
        glyph.alpha.resize(static_cast<std::size_t>(glyph.width) * m_lineHeight);
        for (int y = 0; y < m_lineHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < glyph.width; ++x) {
                glyph.alpha[static_cast<std::size_t>(y) * glyph.width + x] =
                    static_cast<std::uint8_t>(qAlpha(line[first + x]));
            }
        }
    }
}

const CaptionGlyphs::Glyph& CaptionGlyphs::Of(char c) const {
    const auto index = static_cast<unsigned char>(c);
    return m_glyphs[index < m_glyphs.size() ? index : 0];
}

int CaptionGlyphs::TextWidth(std::string_view text) const {
    int width = 0;
    for (const char c : text) width += Of(c).advance;
    return width;
}

namespace {

// Columns [from, to) of the caption box: black, then the red coverage of every glyph that
// reaches into them. Clipped to the box and the raster.
void PaintCaptionColumns(FrameRaster& raster, const CaptionGlyphs& glyphs, std::string_view caption,
                         int from, int to) {
    const int bpp = raster.BytesPerPixel();
    from = std::max(from, kCaptionLeft);
    to = std::min({to, kCaptionLeft + glyphs.TextWidth(caption), raster.Width()});
    const int bottom = std::min(kCaptionTop + glyphs.LineHeight(), raster.Height());
    if (to <= from || bottom <= kCaptionTop) return;

    // Black is all zero bytes in both depths, the fourth byte included.
    const auto bytes = static_cast<std::size_t>(to - from) * bpp;
    for (int y = kCaptionTop; y < bottom; ++y) {
        std::memset(raster.Row(y) + static_cast<std::size_t>(from) * bpp, 0, bytes);
    }

    int pen = kCaptionLeft;
    for (const char c : caption) {
        const CaptionGlyphs::Glyph& glyph = glyphs.Of(c);
        const int origin = pen + glyph.left;
        const int first = std::max(origin, from);
        const int last = std::min(origin + glyph.width, to);
        pen += glyph.advance;
        if (first >= last) continue;
        for (int y = kCaptionTop; y < bottom; ++y) {
            std::uint8_t* row = raster.Row(y);
            const std::uint8_t* alpha =
                glyph.alpha.data() + static_cast<std::size_t>(y - kCaptionTop) * glyph.width;
            for (int x = first; x < last; ++x) {
                // Red over black: the red byte is the coverage. Where neighbouring glyphs
                // overlap the stronger one stays, so painting twice changes nothing.
                std::uint8_t* red = row + static_cast<std::size_t>(x) * bpp + 2;
                *red = std::max(*red, alpha[x - origin]);
            }
        }
    }
}

}  // namespace

void DrawFrameCaption(FrameRaster& raster, const CaptionGlyphs& glyphs, std::string_view caption) {
    PaintCaptionColumns(raster, glyphs, caption, kCaptionLeft,
                        kCaptionLeft + glyphs.TextWidth(caption));
}

FrameCaptionPainter::FrameCaptionPainter(FrameRaster& raster, const CaptionGlyphs& glyphs)
    : m_raster(raster), m_glyphs(glyphs) {}

void FrameCaptionPainter::Draw(std::string_view caption) {
    bool samePens = m_last.size() == caption.size();
    for (std::size_t i = 0; samePens && i < caption.size(); ++i)
        samePens = m_glyphs.Of(m_last[i]).advance == m_glyphs.Of(caption[i]).advance;
    if (!samePens) {
        // A narrower box gives back the ground it covered.
        const int end = kCaptionLeft + m_glyphs.TextWidth(caption);
        const int endBefore = kCaptionLeft + m_glyphs.TextWidth(m_last);
        if (endBefore > end)
            PaintGround(m_raster, end, endBefore, kCaptionTop, kCaptionTop + m_glyphs.LineHeight());
        DrawFrameCaption(m_raster, m_glyphs, caption);
        m_last.assign(caption);
        return;
    }
    // Only the columns that an old or a new glyph of a changed character reaches.
    int from = std::numeric_limits<int>::max();
    int to = std::numeric_limits<int>::min();
    int pen = kCaptionLeft;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        const CaptionGlyphs::Glyph& now = m_glyphs.Of(caption[i]);
        if (caption[i] != m_last[i]) {
            const CaptionGlyphs::Glyph& before = m_glyphs.Of(m_last[i]);
            from = std::min({from, pen, pen + now.left, pen + before.left});
            to = std::max({to, pen + now.advance, pen + now.left + now.width,
                           pen + before.left + before.width});
        }
        pen += now.advance;
    }
    if (from < to) PaintCaptionColumns(m_raster, m_glyphs, caption, from, to);
    m_last.assign(caption);
}
