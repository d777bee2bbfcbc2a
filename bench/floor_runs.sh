#!/usr/bin/env bash
# Whole piped runs of shxtext, each against its floor: bench/floor/png_floor.c
# reading the same font files and writing the same PNG (checked byte for
# byte). The cases, all at 30 degrees:
#   shapes   fonts/shxsans, 99 Latin characters
#   unifont  kst32b.shx (770 KB), 99 Japanese characters
#   bigfont  kst32b-sjis.shx alone, the same 99 Japanese characters
#   pair     fonts/shxsans,kst32b-sjis: both fonts read, the same 99 Japanese
#            characters drawn from the bigfont
#   16 MiB   kst32b.shx with every character's definition padded behind its
#            end code until the file is just under 16 MiB (made here, not
#            kept), the same 99 characters: the unifont's picture (checked)
# Times come from hyperfine as in bench/whole_run.sh, both writing their PNG
# to /dev/null: sh -c 'exec ...', the median of sh -c ':' taken off, the
# commands taking turns in rounds, the median of each round's ratio (and that
# of the processor time, user and system). With CALLGRIND=1 each run and
# floor (then writing a durable file) is also counted by valgrind's
# callgrind: instructions, which a busy machine does not change; the system's
# own work (reading the files, page faults, the flush) is not in them.
#   bench/floor_runs.sh [build directory, default build-release] [runs, default 200]
#   CASES="pair large" CALLGRIND=1 bench/floor_runs.sh
#
# Figures on the shared development machine (15 cores, load 1 to 9 while
# timing), millions of instructions of run / floor, and the ratio of the
# times (two sessions of 600 runs each):
#                  before             after
#   shapes     6.28 / 3.75  1.43-1.62    4.51 / 3.75  1.40-1.41
#   unifont    8.45 / 3.86  1.37-1.43    5.70 / 3.86  1.25-1.31
#   bigfont    9.18 / 3.86  1.56-1.58    6.40 / 3.86  1.34-1.38
#   pair       9.20 / 3.87  1.40-1.54    6.42 / 3.87  1.38-1.49
#   16 MiB    24.46 / 3.86  1.14-1.19    5.70 / 3.86  1.07-1.08
# Before: the font buffer zero-filled before the file was read into it, the
# screen blackened twice at initgraph though it was black, PNG rows packed
# eight pixels in a 64-bit word (the plain loop vectorises: a sixth of the
# instructions), the locale asked twice per character whether the console
# speaks UTF-8. What is left: the floor maps its pixels from a file, the run
# draws into a fresh 300 KB screen, whose page faults (about 60 at some 2 us
# each here) are most of what remains for the shapes font; reading a bigfont
# (its hash-ordered index walked, then sorted: 0.9 M); the drawing itself.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-200}
command -v hyperfine >/dev/null || { echo "floor_runs.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }
if [ "${CALLGRIND:-0}" = 1 ]; then
  command -v valgrind >/dev/null || { echo "CALLGRIND=1 needs valgrind" >&2; exit 2; }
fi
fonts="$here/../shared/fonts"
[ -d "$fonts" ] || { echo "no real fonts at $fonts" >&2; exit 1; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxtext png_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
japanese=$(/usr/bin/python3 -c "print(('漢字かな東京都日本語文字列書体線画描画速度試験' * 5)[:99], end='')")
latin='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
floor="$build/bench/png_floor"
rounds=10

# kst32b.shx with every character's definition lengthened behind its end code
# by the same number of bytes, as many as keep the file within 16 MiB: the
# same shapes and pictures, 21 times the bytes to read.
/usr/bin/python3 - "$fonts/kst32b.shx" "$work/large.shx" <<'EOF'
import struct, sys
image = open(sys.argv[1], "rb").read()
records = struct.unpack_from("<I", image, 25)[0]
position = 31 + struct.unpack_from("<H", image, 29)[0]
padding = ((16 << 20) - len(image)) // (records - 1)
out = bytearray(image[:position])
for _ in range(records - 1):
    code, length = struct.unpack_from("<HH", image, position)
    grown = min(padding, 0xFFFF - length)
    out += struct.pack("<HH", code, length + grown) + image[position + 4:position + 4 + length] + bytes(grown)
    position += 4 + length
out += image[position:]
assert len(out) <= 16 << 20, len(out)
open(sys.argv[2], "wb").write(out)
EOF

callgrind_instructions() {  # command and arguments, input on standard input
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | sed -n 's/.*Collected : //p'
}

measure() {  # name, font name as typed, text, the files the floor reads...
  local name=$1 typed=$2 text=$3
  shift 3
  printf '%s\n%s\n30\n' "$typed" "$text" >"$work/input.txt"
  local environment="LC_ALL=C.UTF-8 SHXTEXT_SCREEN=image SHXTEXT_TRACE= SHXTEXT_IMAGE=$work/run.png"
  local program="$environment exec $build/app/shxtext <$work/input.txt >/dev/null 2>&1"
  sh -c "$program" || { echo "$name: the run failed" >&2; exit 1; }
  "$floor" --pixels "$work/run.png" "$work/pixels.raw"
  "$floor" "$@" "$work/pixels.raw" "$work/floor.png"
  cmp -s "$work/run.png" "$work/floor.png" || { echo "$name: the floor's PNG differs from the run's" >&2; exit 1; }
  local counts=""
  if [ "${CALLGRIND:-0}" = 1 ]; then
    local run_count floor_count
    run_count=$(env LC_ALL=C.UTF-8 SHXTEXT_SCREEN=image SHXTEXT_TRACE= SHXTEXT_IMAGE="$work/run.png" \
      sh -c 'exec valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"$0" 2>&1 >/dev/null' \
      "$work/input.txt" "$build/app/shxtext" | sed -n 's/.*Collected : //p')
    floor_count=$(callgrind_instructions "$floor" --durable "$@" "$work/pixels.raw" "$work/floor.png" </dev/null)
    counts=$(printf 'Ir %7.2fM / %7.2fM = %.2f  ' "$(echo "$run_count / 1000000" | bc -l)" \
      "$(echo "$floor_count / 1000000" | bc -l)" "$(echo "$run_count / $floor_count" | bc -l)")
  fi
  # Timed writing to /dev/null: a durable file's flush to disk takes longer
  # than the whole run on a busy machine and varies more.
  local to_null="${environment%=*}=/dev/null exec $build/app/shxtext <$work/input.txt >/dev/null 2>&1"
  local commands=("$to_null" "exec $floor $* $work/pixels.raw /dev/null" ":")
  for round in $(seq "$rounds"); do
    for i in 0 1 2; do
      hyperfine --shell none --warmup 3 --runs $((runs / rounds)) --style none 2>/dev/null \
        --export-json "$work/times-$round-$i.json" "sh -c '${commands[$i]}'" >/dev/null
    done
  done
  /usr/bin/python3 - "$work" "$rounds" "$name" "$counts" <<'EOF'
import json, statistics, sys
work, rounds, name, counts = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rows, cpu_rows = [], []
for r in range(1, rounds + 1):
    results = [json.load(open(f"{work}/times-{r}-{i}.json"))["results"][0] for i in range(3)]
    t = [result["median"] for result in results]
    rows.append((t[0] - t[2], t[1] - t[2]))
    c = [result["user"] + result["system"] for result in results]
    cpu_rows.append((c[0] - c[2], c[1] - c[2]))
run = statistics.median(a for a, _ in rows) * 1000
floor = statistics.median(b for _, b in rows) * 1000
ratio = statistics.median(a / b for a, b in rows)
cpu_ratio = statistics.median(a / b for a, b in cpu_rows)
print(f"{name:8} {counts}run {run:6.2f} ms  floor {floor:6.2f} ms  run / floor {ratio:.2f}  in processor time {cpu_ratio:.2f}")
EOF
}

cases=${CASES:-"shapes unifont bigfont pair large"}
for case in $cases; do
  case $case in
    shapes) measure shapes "$here/fonts/shxsans" "$latin" "$here/fonts/shxsans.shx" ;;
    unifont) measure unifont "$fonts/kst32b" "$japanese" "$fonts/kst32b.shx" && cp "$work/run.png" "$work/unifont.png" ;;
    bigfont) measure bigfont "$fonts/kst32b-sjis" "$japanese" "$fonts/kst32b-sjis.shx" ;;
    pair) measure pair "$here/fonts/shxsans,$fonts/kst32b-sjis" "$japanese" "$here/fonts/shxsans.shx" "$fonts/kst32b-sjis.shx" ;;
    large)
      measure "16 MiB" "$work/large" "$japanese" "$work/large.shx"
      if [ -f "$work/unifont.png" ] && ! cmp -s "$work/run.png" "$work/unifont.png"; then
        echo "16 MiB: the picture differs from the unifont's" >&2
        exit 1
      fi ;;
    *) echo "unknown case $case (shapes unifont bigfont pair large)" >&2; exit 2 ;;
  esac
done
