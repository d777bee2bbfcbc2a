#!/usr/bin/env bash
# Whole runs of shxconv converting the real 6,494-character bigfont
# (kst32b-sjis.shx) to LFF and to an SVG font, each timed against shxdump
# printing the same font into a file (the yardstick: at most 2x), with
# farm-bench's paired runs (A B A B ..., the median of the pairs' ratios).
# Then the OpenType conversion of the bigfont and of a Hershey font, which
# FontForge bounds, timed alone.
#   bench/tools/conversion_run.sh [build directory, default build-release] [runs, default 20]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-20}
command -v farm-bench >/dev/null || { echo "conversion_run.sh needs farm-bench" >&2; exit 2; }
fonts="$here/../shared/fonts"
[ -f "$fonts/kst32b-sjis.shx" ] || { echo "no real fonts at $fonts" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxconv shxdump >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bigfont="$fonts/kst32b-sjis.shx"
dump="sh -c 'exec $build/tools/shxdump $bigfont >$work/dump.shp'"
for format in lff svg; do
  echo "== $format: shxconv (A) against shxdump (B)"
  farm-bench -n "$runs" --warmup 2 --vs "$dump" -- "$build/tools/shxconv" "$bigfont" -o "$work/font.$format"
done
if /usr/bin/python3 -c 'import fontforge' 2>/dev/null; then
  for font in kst32b-sjis hershey-list-timesr; do
    echo "== otf: $font"
    farm-bench -n 3 --warmup 0 --timeout 600 -- "$build/tools/shxconv" "$fonts/$font.shx" -o "$work/$font.otf"
  done
else
  echo "FontForge is not installed: no OpenType times"
fi
