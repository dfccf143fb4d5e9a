#pragma once

#include <QFont>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame_raster.h"

// The picture of a frame: red ground and black 8-px cross-hatch, once per run, then the frame's
// caption in red on a black box at (50, 50), once per frame over the caption before.

// Whole raster red; inside the 1-px red ring every row and column at a multiple of 8 black.
void PaintFrameBackground(FrameRaster& raster);

// The caption font's glyphs rendered once (with Qt) into alpha masks, so that a frame's caption
// is only a box fill and a few small copies. Throws Failure "Canvas に対する描画ができません" when
// there is nothing to draw with (no Qt GUI application, a painter that cannot begin, or a face
// that puts no ink on a figure of the alphabet).
// Only the characters of `alphabet` are rendered (a run's captions need no others, and each
// glyph costs a painter pass); any other character draws as nothing.
class CaptionGlyphs {
public:
    static constexpr std::string_view kCaptionAlphabet = "0123456789/: ";

    explicit CaptionGlyphs(const QFont& font, std::string_view alphabet = kCaptionAlphabet);

    struct Glyph {
        int advance = 0;
        int left = 0;  // mask's left edge relative to the pen position
        int width = 0;
        std::vector<std::uint8_t> alpha;  // width x LineHeight()
    };

    int LineHeight() const { return m_lineHeight; }  // ascent + descent
    const Glyph& Of(char c) const;
    int TextWidth(std::string_view text) const;  // sum of the advances

private:
    int m_lineHeight = 0;
    std::array<Glyph, 128> m_glyphs;  // by ASCII code
};

// Black box as wide as the text's advances and as tall as the line, the text's top at y = 50,
// glyphs in red (smoothed edges blend red into black). Clipped to the box and to the raster.
void DrawFrameCaption(FrameRaster& raster, const CaptionGlyphs& glyphs, std::string_view caption);

// DrawFrameCaption for a run: gives the same pixels, but repaints only the columns where the
// caption changed since the last call. It assumes that nothing else paints the caption box in
// between, which holds inside a run; the first call paints the whole box.
class FrameCaptionPainter {
public:
    FrameCaptionPainter(FrameRaster& raster, const CaptionGlyphs& glyphs);
    void Draw(std::string_view caption);

private:
    FrameRaster& m_raster;
    const CaptionGlyphs& m_glyphs;
    std::string m_last;
};
