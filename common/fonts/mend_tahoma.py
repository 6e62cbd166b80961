#!/usr/bin/python3
"""Writes a copy of Wine's Tahoma mended in two places that Turkish captions hit all the time.

- The capital I with dot above (U+0130) becomes the capital I with the dot accent over it, as
  the font's other accented capitals are built. Wine's own glyph is a bare stem without the I's
  serifs, set at the left of the I's full advance: "EĞİTİM" reads as "EĞI TI M".
- The line's ascent is the Windows ascent the font declares (usWinAscent), as Windows lays
  Tahoma out. Wine's copy asks for its typographic ascent instead, which ends below the accents
  of capitals, so a label sized to its text cuts the dots and breves off "İ", "Ö", "Ğ". Its
  embedded bitmap strikes carry that short ascent too and go; Qt draws the outlines anyway.
    mend_tahoma.py SOURCE.ttf OUT.ttf"""
import sys

from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent

source, out = sys.argv[1], sys.argv[2]
font = TTFont(source)
glyphs = font["glyf"]
metrics = font["hmtx"]


def bounds(name):
    glyph = glyphs[name]
    glyph.recalcBounds(glyphs)
    return glyph.xMin, glyph.yMin, glyph.xMax, glyph.yMax


i_left, _, i_right, _ = bounds("I")
dot_left, _, dot_right, _ = bounds("dotaccent")
# The dot sits as high over the I as the font's own dotted capital E has it.
raise_ = [c for c in glyphs["Edotaccent"].components if c.glyphName == "dotaccent"][0].y

def component(name, x, y):
    part = GlyphComponent()
    part.glyphName, part.x, part.y, part.flags = name, x, y, 0
    return part

mended = Glyph()
mended.numberOfContours = -1
mended.components = [
    component("I", 0, 0),
    component("dotaccent", round((i_left + i_right - dot_left - dot_right) / 2), raise_),
]
mended.components[0].flags = 0x0200  # USE_MY_METRICS: the I's advance and side bearing
glyphs["Idotaccent"] = mended
metrics["Idotaccent"] = metrics["I"]
# The hinting program of the old glyph no longer fits the new outline.
if hasattr(glyphs["Idotaccent"], "program"):
    del glyphs["Idotaccent"].program
os2 = font["OS/2"]
os2.fsSelection &= ~(1 << 7)  # USE_TYPO_METRICS
os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = os2.usWinAscent, -os2.usWinDescent, 0
font["hhea"].ascent, font["hhea"].descent, font["hhea"].lineGap = os2.usWinAscent, -os2.usWinDescent, 0
for table in ("EBDT", "EBLC", "BDF "):
    if table in font:
        del font[table]
font.save(out)
