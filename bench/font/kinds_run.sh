#!/usr/bin/env bash
# Whole piped runs that load the real unifont (kst32b.shx, 770 KB) or bigfont
# (kst32b-sjis.shx) and draw 99 Japanese characters at 30 degrees into a PNG,
# and the same with the project's shapes font and 99 Latin characters, each
# timed against its floor: bench/floor/png_floor.c reading the same font and
# writing the same picture (checked byte for byte). Times come from hyperfine
# as in bench/whole_run.sh: sh -c 'exec ...', the median of sh -c ':' taken
# off, the commands taking turns in rounds, the median of each round's ratio.
#   bench/font/kinds_run.sh [build directory, default build-release] [runs, default 200]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-200}
command -v hyperfine >/dev/null || { echo "kinds_run.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }
fonts="$here/../shared/fonts"
[ -d "$fonts" ] || { echo "no real fonts at $fonts" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxtext png_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
japanese=$(python3 -c "print(('漢字かな東京都日本語文字列書体線画描画速度試験' * 5)[:99], end='')")
latin='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
floor="$build/bench/png_floor"
rounds=10

measure() {  # name, font path without suffix, its file, text
  local name=$1 font=$2 file=$3 text=$4
  printf '%s\n%s\n30\n' "$font" "$text" >"$work/input.txt"
  local program="LC_ALL=C.UTF-8 SHXTEXT_SCREEN=image SHXTEXT_TRACE= SHXTEXT_IMAGE=$work/run.png exec $build/app/shxtext <$work/input.txt >/dev/null 2>&1"
  sh -c "$program" || { echo "$name: the run failed" >&2; exit 1; }
  "$floor" --pixels "$work/run.png" "$work/pixels.raw"
  "$floor" "$file" "$work/pixels.raw" "$work/floor.png"
  cmp -s "$work/run.png" "$work/floor.png" || { echo "$name: the floor's PNG differs from the run's" >&2; exit 1; }
  local commands=("$program" "exec $floor --durable $file $work/pixels.raw $work/floor.png" ":")
  for round in $(seq "$rounds"); do
    for i in 0 1 2; do
      hyperfine --shell none --warmup 3 --runs $((runs / rounds)) --style none 2>/dev/null \
        --export-json "$work/times-$round-$i.json" "sh -c '${commands[$i]}'" >/dev/null
    done
  done
  python3 - "$work" "$rounds" "$name" "$(stat -c %s "$work/run.png")" <<'EOF'
import json, statistics, sys
work, rounds, name, png = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rows = []
for r in range(1, rounds + 1):
    t = [json.load(open(f"{work}/times-{r}-{i}.json"))["results"][0]["median"] for i in range(3)]
    rows.append((t[0] - t[2], t[1] - t[2]))
run = statistics.median(a for a, _ in rows) * 1000
floor = statistics.median(b for _, b in rows) * 1000
ratio = statistics.median(a / b for a, b in rows)
print(f"{name:44} run {run:6.2f} ms  floor {floor:6.2f} ms  run / floor {ratio:.2f}  PNG {png} bytes")
EOF
}

measure "unifont kst32b, 99 Japanese characters" "$fonts/kst32b" "$fonts/kst32b.shx" "$japanese"
measure "bigfont kst32b-sjis, 99 Japanese characters" "$fonts/kst32b-sjis" "$fonts/kst32b-sjis.shx" "$japanese"
measure "shapes font shxsans, 99 Latin characters" "$here/fonts/shxsans" "$here/fonts/shxsans.shx" "$latin"
