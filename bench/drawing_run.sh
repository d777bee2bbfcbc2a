#!/usr/bin/env bash
# Whole runs of shxtext that write drawings, timed as bench/whole_run.sh times
# the dialogue's run:
#  1. A 99-character text in fonts/shxsans as an SVG drawing, against its
#     floor, bench/floor/file_floor.c, which only starts, reads the font and
#     writes the run's own SVG bytes (durably as the program does, plainly,
#     and to /dev/null). The ratio's median over rounds is reported.
#  2. The specimen sheet of the 6,494-character bigfont kst32b-sjis as one PDF,
#     against the PNG sheet (26 pages) of the program as it was before
#     drawings: OLD_PROGRAM, by default built here from the branch `main`.
#   bench/drawing_run.sh [build directory, default build-release] [runs, default 300] [OLD_PROGRAM]
# Runs 0 leaves out the first part.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-300}
old_program=${3:-}
command -v hyperfine >/dev/null || { echo "drawing_run.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 --target shxtext file_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/fonts/shxsans.shx" "$work/font.shx"
text='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
program="$build/app/shxtext"
floor="$build/bench/file_floor"

"$program" -o "$work/run.svg" "$work/font.shx" "$text" || { echo "the run failed" >&2; exit 1; }
if [ "$runs" -gt 0 ]; then
echo "SVG of the run: $(stat -c %s "$work/run.svg") bytes, $(grep -c '<path' "$work/run.svg") paths"

names=("run, file" "floor, durable file" "floor, plain file" "run, /dev/null" "floor, /dev/null" "sh alone")
commands=("exec $program --format svg -o $work/run-out.svg $work/font.shx '$text'"
          "exec $floor --durable $work/font.shx $work/run.svg $work/floor.svg"
          "exec $floor $work/font.shx $work/run.svg $work/floor.svg"
          "exec $program --format svg -o /dev/null $work/font.shx '$text'"
          "exec $floor $work/font.shx $work/run.svg /dev/null" ":")
rounds=10
for round in $(seq "$rounds"); do
  for i in "${!names[@]}"; do
    hyperfine --shell none --warmup 5 --runs $((runs / rounds)) --style none \
      --export-json "$work/times-$round-$i.json" --command-name "${names[$i]}" "sh -c \"${commands[$i]}\"" >/dev/null
  done
done
/usr/bin/python3 - "$work" "$rounds" "${names[@]}" <<'PYTHON'
import json, statistics, sys
work, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
median = []
for r in range(1, rounds + 1):
    times = [json.load(open(f"{work}/times-{r}-{i}.json"))["results"][0]["median"] for i in range(len(names))]
    median.append([t - times[-1] for t in times[:-1]])
names = names[:-1]
for i, name in enumerate(names):
    print(f"median {name:20} {statistics.median(m[i] for m in median) * 1000:6.2f} ms")
for run, floor in [(0, 1), (0, 2), (3, 4)]:
    ratio = statistics.median(m[run] / m[floor] for m in median)
    print(f"{names[run]} / {names[floor]}: {ratio:.2f} (median of {rounds} rounds)")
PYTHON
fi

bigfont="$here/../shared/fonts/kst32b-sjis.shx"
if [ ! -f "$bigfont" ]; then
  echo "no $bigfont: the sheets are not timed"
  exit 0
fi
if [ -z "$old_program" ]; then
  # The source of `main` beside this tree, so that its fonts are found alike.
  old_source="$here/build-bench-main/source"
  rm -rf "$old_source"
  mkdir -p "$old_source"
  git -C "$here" archive main | tar -x -C "$old_source"
  cmake -S "$old_source" -B "$here/build-bench-main/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF >/dev/null
  cmake --build "$here/build-bench-main/build" -j8 >/dev/null  # the program and its label font
  old_program="$here/build-bench-main/build/app/shxtext"
fi
mkdir -p "$work/old" "$work/new"
hyperfine --shell none --warmup 1 --runs 7 --style basic \
  --command-name "PNG sheet before drawings" "$old_program --table $bigfont -o $work/old/sheet.png" \
  --command-name "PDF sheet from the geometry" "$program --table $bigfont -o $work/new/sheet.pdf" \
  --export-json "$work/sheets.json" >/dev/null
/usr/bin/python3 - "$work/sheets.json" <<'PYTHON'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print(f"median {r['command']:28} {r['median'] * 1000:7.1f} ms")
print(f"PDF sheet / PNG sheet: {results[1]['median'] / results[0]['median']:.2f}")
PYTHON
echo "files: $(ls "$work/old" | wc -l) PNG pages ($(du -sh "$work/old" | cut -f1)), one PDF of $(du -h "$work/new/sheet.pdf" | cut -f1)"
