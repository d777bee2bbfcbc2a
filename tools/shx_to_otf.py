#!/usr/bin/python3
"""Turns the SVG font of single strokes that shxconv writes into an OpenType
(.otf) or TrueType (.ttf) font with FontForge: every stroke drawn with a
round pen, overlaps removed, names, metrics and advances from the SVG font.

usage: shx_to_otf.py SVG-FONT OUTPUT PEN-WIDTH FAMILY ASCENT DESCENT
PEN-WIDTH, ASCENT and DESCENT are in the SVG font's units. Status 3 when
FontForge's Python module is not installed, 1 when FontForge fails.
"""
import re
import sys

# A cubic Bezier's handle length for a quarter circle of radius 1.
QUARTER_CIRCLE_HANDLE = 0.5522847498


def is_dot(contour):
    """A pen-down move of length 0: every point of the contour the same."""
    first = contour[0]
    return all(point.x == first.x and point.y == first.y for point in contour)


def dot_outline(fontforge, x, y, radius):
    """The round pen's print where it touched down and lifted again."""
    k = QUARTER_CIRCLE_HANDLE * radius
    circle = fontforge.contour()
    circle.moveTo(x + radius, y)
    circle.cubicTo((x + radius, y + k), (x + k, y + radius), (x, y + radius))
    circle.cubicTo((x - k, y + radius), (x - radius, y + k), (x - radius, y))
    circle.cubicTo((x - radius, y - k), (x - k, y - radius), (x, y - radius))
    circle.cubicTo((x + k, y - radius), (x + radius, y - k), (x + radius, y))
    circle.closed = True
    return circle


def outline_glyph(fontforge, glyph, pen_width):
    """Replaces the glyph's strokes by the outline of a round pen drawing them."""
    advance = glyph.width
    strokes = fontforge.layer()
    dots = []
    for contour in glyph.foreground:
        if len(contour) == 0:
            continue
        if is_dot(contour):
            dots.append((contour[0].x, contour[0].y))
        else:
            strokes += contour
    if not strokes.isEmpty():
        strokes.stroke("circular", pen_width, "round", "round")
    for x, y in dots:
        strokes += dot_outline(fontforge, x, y, pen_width / 2)
    glyph.foreground = strokes
    glyph.removeOverlap()
    glyph.correctDirection()
    glyph.width = advance


def postscript_name(family):
    name = re.sub(r"[^A-Za-z0-9-]", "", family.replace(" ", "-"))[:63]
    return name if name else "SHXFont"


def main(arguments):
    if len(arguments) != 6:
        sys.stderr.write(__doc__)
        return 2
    svg_path, output_path, pen_width, family, ascent, descent = arguments
    try:
        import fontforge
    except ImportError:
        sys.stderr.write("FontForge's Python module (Debian: python3-fontforge) is not installed\n")
        return 3
    font = fontforge.open(svg_path)
    font.encoding = "UnicodeFull"
    for glyph in font.glyphs():
        if not glyph.foreground.isEmpty():
            outline_glyph(fontforge, glyph, float(pen_width))
    font.familyname = family
    font.fullname = family
    font.fontname = postscript_name(family)
    font.ascent = round(float(ascent))
    font.descent = round(float(descent))
    for name in ("os2_winascent_add", "os2_windescent_add", "os2_typoascent_add", "os2_typodescent_add",
                 "hhea_ascent_add", "hhea_descent_add"):
        setattr(font, name, False)
    font.os2_typoascent = font.hhea_ascent = font.ascent
    font.os2_typodescent = font.hhea_descent = -font.descent
    font.os2_typolinegap = font.hhea_linegap = 0
    # Windows clips at these: they reach the round pen's ink everywhere.
    lowest = min((glyph.boundingBox()[1] for glyph in font.glyphs()), default=0)
    highest = max((glyph.boundingBox()[3] for glyph in font.glyphs()), default=0)
    font.os2_winascent = max(font.ascent, round(highest))
    font.os2_windescent = max(font.descent, round(-lowest))
    font.generate(output_path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
