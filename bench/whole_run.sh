#!/usr/bin/env bash
# A whole piped run of shxtext (the dialogue, a 99-character text at 30
# degrees in fonts/shxsans, the PNG written) timed against its floor: the C
# program bench/floor/png_floor.c, which only starts, reads the font and writes
# the same picture with the same libpng and settings. Both are built optimised
# first; the floor's PNG must equal the run's byte for byte, or the comparison
# is void. Times come from hyperfine: each command runs as sh -c 'exec ...'
# (the run needs its input redirected), and the median of sh -c ':' is taken
# off every median, leaving the commands' own time.
#   bench/whole_run.sh [build directory, default build-release] [runs, default 600]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-600}
command -v hyperfine >/dev/null || { echo "whole_run.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxtext png_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/fonts/shxsans.shx" "$work/font.shx"
text='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
printf '%s/font\n%s\n30\n' "$work" "$text" >"$work/input.txt"

program="SHXTEXT_SCREEN=image SHXTEXT_TRACE= exec $build/app/shxtext <$work/input.txt >/dev/null 2>&1"
floor="$build/bench/png_floor"
pictures="$work/font.shx $work/pixels.raw"

sh -c "SHXTEXT_IMAGE=$work/run.png $program" || { echo "the run failed" >&2; exit 1; }
"$floor" --pixels "$work/run.png" "$work/pixels.raw"
"$floor" $pictures "$work/floor.png"
if ! cmp -s "$work/run.png" "$work/floor.png"; then
  echo "the floor's PNG differs from the run's: their settings differ" >&2
  exit 1
fi
echo "PNG of the run: $(stat -c %s "$work/run.png") bytes; libraries the program loads at start: $(ldd "$build/app/shxtext" | wc -l)"

# The run saves its picture durably (a temporary file, flushed to disk, then
# renamed), so the floor is timed writing its file that way and plainly; and
# both writing to /dev/null, which leaves the file system out. A busy machine
# (a flush of the disk, another build) slows one stretch of runs and not the
# next, so the commands take turns: rounds of runs of each, and the ratio of
# each pair within a round, whose median is reported.
names=("run, file" "floor, durable file" "floor, plain file" "run, /dev/null" "floor, /dev/null" "sh alone")
commands=("SHXTEXT_IMAGE=$work/run.png $program" "exec $floor --durable $pictures $work/floor.png"
          "exec $floor $pictures $work/floor.png" "SHXTEXT_IMAGE=/dev/null $program"
          "exec $floor $pictures /dev/null" ":")
rounds=10
for round in $(seq "$rounds"); do
  for i in "${!names[@]}"; do
    hyperfine --shell none --warmup 5 --runs $((runs / rounds)) --style none \
      --export-json "$work/times-$round-$i.json" --command-name "${names[$i]}" "sh -c '${commands[$i]}'" >/dev/null
  done
done
python3 - "$work" "$rounds" "${names[@]}" <<'EOF'
import json, statistics, sys
work, rounds, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
# Each round's medians less that round's sh alone, the last command.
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
EOF
