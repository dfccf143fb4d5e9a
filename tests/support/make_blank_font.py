#!/usr/bin/python3
"""Writes a TrueType font whose every glyph is empty: a face that installs and lays out text
but puts no ink on the page."""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

chars = "0123456789/: "
names = [".notdef"] + [f"g{ord(c)}" for c in chars]
fb = FontBuilder(1000, isTTF=True)
fb.setupGlyphOrder(names)
fb.setupCharacterMap({ord(c): f"g{ord(c)}" for c in chars})
blank = TTGlyphPen(None).glyph()
fb.setupGlyf({n: blank for n in names})
fb.setupHorizontalMetrics({n: (500, 0) for n in names})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Dayframes Blank", "styleName": "Regular"})
fb.setupOS2(sTypoAscender=800, sTypoDescender=-200, usWinAscent=800, usWinDescent=200)
fb.setupPost()
fb.save(sys.argv[1])
