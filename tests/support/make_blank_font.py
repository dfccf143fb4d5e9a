#!/usr/bin/python3
"""Writes a TrueType font of the caption's characters.
  make_blank_font.py OUT                 every glyph empty: a face that lays out text but puts
                                         no ink on the page
  make_blank_font.py OUT --proportional  every figure a solid bar of its own advance, as faces
                                         with proportional figures have them"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

proportional = "--proportional" in sys.argv[2:]
chars = "0123456789/: "
names = [".notdef"] + [f"g{ord(c)}" for c in chars]
advances = {n: 500 for n in names}
glyphs = {n: TTGlyphPen(None).glyph() for n in names}
if proportional:
    for i, c in enumerate("0123456789"):
        name = f"g{ord(c)}"
        advances[name] = 300 + 60 * i  # "1" narrower than "0", "9" the widest
        pen = TTGlyphPen(None)
        pen.moveTo((40, 0))
        pen.lineTo((40, 700))
        pen.lineTo((advances[name] - 40, 700))
        pen.lineTo((advances[name] - 40, 0))
        pen.closePath()
        glyphs[name] = pen.glyph()
family = "Dayframes Proportional" if proportional else "Dayframes Blank"
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({ord(c): f"g{ord(c)}" for c in chars})
fb.setupGlyf(glyphs)
fb.setupHorizontalMetrics({n: (advances[n], 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": family, "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save(sys.argv[1])
