#!/usr/bin/env bash
# Whole-program time and peak memory of the real shxtext on the costliest
# hostile fonts (the seeds of the fuzz corpus), drawn to a PNG, without and
# with the trace file. Builds a Release shxtext first.
#   bench/hostile/worst_case.sh [build directory, default build-hostile/release]
# Each run is measured by:
#   printf 'font\n%s\n0\n' "$(printf 'A%.0s' $(seq 99))" | \
#     SHXTEXT_SCREEN=image SHXTEXT_IMAGE=picture.png /usr/bin/time -v app/shxtext
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build-hostile/release"}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxtext >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
text=$(printf 'A%.0s' $(seq 99))
for seed in 99-characters-of-6000-lines-across-the-screen 99-characters-of-1500-wrapped-full-circles \
            99-characters-of-four-way-recursion-then-a-line; do
  cp "$here/fuzz/corpus/fuzz_load_font/$seed.shx" "$work/font.shx"
  for trace in "" "$work/trace.txt"; do
    rm -f "$work/trace.txt"
    (cd "$work" && printf 'font\n%s\n0\n' "$text" |
       SHXTEXT_SCREEN=image SHXTEXT_IMAGE="$work/picture.png" SHXTEXT_TRACE="$trace" \
       /usr/bin/time -v "$build/app/shxtext" >/dev/null 2>"$work/time.txt") || true
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    status=$(sed -n 's/.*Exit status: //p' "$work/time.txt")
    lines=-
    if [ -n "$trace" ]; then lines=$(grep -c '^line ' "$work/trace.txt" || true); fi
    printf '%-52s trace %-3s  wall %s  peak RSS %s KB  status %s  traced lines %s\n' \
      "$seed" "$([ -n "$trace" ] && echo on || echo off)" "$wall" "$rss" "$status" "$lines"
  done
done
