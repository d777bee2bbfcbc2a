#!/usr/bin/python3
"""Writes the shape source of a large unifont for the tools' round trip:
COUNT shapes (codes from 0x0021), each a polyline of PAIRS random short
vectors (none (0,0), which would end the list), so the compiled font is about COUNT * (2 * PAIRS + 16) bytes.
    make_large_unifont.py OUT.shp [COUNT, default 64000] [PAIRS, default 66]
"""
import random
import sys

out_path = sys.argv[1]
count = int(sys.argv[2]) if len(sys.argv) > 2 else 64000
pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 66
random.seed(16)
with open(out_path, "w", encoding="ascii") as out:
    out.write("*UNIFONT,6,large generated unifont\n21,7,0,0,0,0\n\n")
    for code in range(0x21, 0x21 + count):
        vectors = ",".join("(%d,%d)" % (random.randint(1, 9), random.randint(-9, 9)) for _ in range(pairs))
        body = "2,14,8,(-8,-21),1,9,%s,(0,0),0" % vectors
        size = 5 + 1 + 2 * pairs + 2 + 1 + 1  # 2,14,8,x,y  1  9  pairs  0,0  0
        out.write("*0%04X,%d,\n%s\n\n" % (code, size, body))
