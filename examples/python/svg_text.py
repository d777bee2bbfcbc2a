#!/usr/bin/python3
"""Draws a text in an SHX font into an SVG file: svg_text.py FONT TEXT OUT.svg"""
import sys
import shxtext

font_name, text, out = sys.argv[1:4]
font = shxtext.Font(font_name)
strokes = font.strokes(text, height=10, tolerance=0.01)
x0, y0, x1, y1 = font.measure(text, height=10)["extent"] or (0, 0, 1, 1)
lines = ['<polyline points="%s"/>' % " ".join(f"{x:.4f},{-y:.4f}" for x, y in s) for s in strokes]
with open(out, "w") as svg:
    svg.write(f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{x0 - 1} {-y1 - 1} {x1 - x0 + 2} {y1 - y0 + 2}">\n'
              '<g fill="none" stroke="black" stroke-width="0.5">\n' + "\n".join(lines) + "\n</g></svg>\n")
