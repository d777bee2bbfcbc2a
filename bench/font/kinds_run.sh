#!/usr/bin/env bash
# Whole-program time and peak memory of a run that loads the real unifont
# (kst32b.shx, 770 KB) or bigfont (kst32b-sjis.shx) and draws 99 Japanese
# characters at 30 degrees into a PNG, beside the same run with the project's
# shapes font and 99 Latin characters. Builds a Release shxtext first; each
# wall time is the median of RUNS runs (default 20) taken with date's
# nanoseconds around the run, the peak memory that /usr/bin/time reports.
#   bench/font/kinds_run.sh [build directory, default build-bench-kinds]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build-bench-kinds"}
runs=${RUNS:-20}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF >/dev/null
cmake --build "$build" --target shxtext >/dev/null
fonts="$here/../shared/fonts"
[ -d "$fonts" ] || { echo "no real fonts at $fonts" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
japanese=$(python3 -c "print(('漢字かな東京都日本語文字列書体線画描画速度試験' * 5)[:99], end='')")
latin='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
latin=${latin:0:99}
measure() {  # name, font, text
  local walls=() rss=0
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    printf '%s\n%s\n30\n\n' "$2" "$3" | LC_ALL=C.UTF-8 SHXTEXT_SCREEN=image SHXTEXT_IMAGE="$work/picture.png" \
      /usr/bin/time -f '%M' -o "$work/time.txt" "$build/app/shxtext" >/dev/null 2>&1
    end=$(date +%s%N)
    walls+=("$(( (end - start) / 1000 ))")
    rss=$(cat "$work/time.txt")
  done
  local median
  median=$(printf '%s\n' "${walls[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p")
  printf '%-44s median wall %s us  peak RSS %s KB  picture %s bytes\n' "$1" "$median" "$rss" \
    "$(stat -c %s "$work/picture.png")"
}
measure "unifont kst32b, 99 Japanese characters" "$fonts/kst32b" "$japanese"
measure "bigfont kst32b-sjis, 99 Japanese characters" "$fonts/kst32b-sjis" "$japanese"
measure "shapes font shxsans, 99 Latin characters" "$here/fonts/shxsans" "$latin"
