#!/usr/bin/env bash
# A whole piped run of shxtext (the dialogue, a 99-character text at 30
# degrees in fonts/shxsans, the PNG written) timed against its floor: the C
# program bench/floor/png_floor.c, which only starts, reads the font and writes
# the same picture with the same libpng and settings. Both are built optimised
# first; the floor's PNG must equal the run's byte for byte, or the comparison
# is void. Times come from hyperfine (the shell it starts each command with is
# measured and taken off); the ratio is that of the medians, which a busy
# machine's outliers move least.
#   bench/whole_run.sh [build directory, default build-release] [runs, default 300]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build-release"}
runs=${2:-300}
command -v hyperfine >/dev/null || { echo "whole_run.sh needs hyperfine (scripts/setup.sh installs it)" >&2; exit 2; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxtext png_floor >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$here/fonts/shxsans.shx" "$work/font.shx"
text='The quick brown fox jumps over the lazy dog, 0123456789; SPHINX OF BLACK QUARTZ, JUDGE MY VOW! (99)'
printf '%s/font\n%s\n30\n' "$work" "$text" >"$work/input.txt"

program="SHXTEXT_SCREEN=image SHXTEXT_TRACE= $build/app/shxtext <$work/input.txt >/dev/null 2>&1"
floor="$build/bench/png_floor"
pictures="$work/font.shx $work/pixels.raw"

bash -c "SHXTEXT_IMAGE=$work/run.png $program" || { echo "the run failed" >&2; exit 1; }
"$floor" --pixels "$work/run.png" "$work/pixels.raw"
"$floor" $pictures "$work/floor.png"
if ! cmp -s "$work/run.png" "$work/floor.png"; then
  echo "the floor's PNG differs from the run's: their settings differ" >&2
  exit 1
fi
echo "PNG of the run: $(stat -c %s "$work/run.png") bytes; libraries the program loads at start: $(ldd "$build/app/shxtext" | wc -l)"

# The run saves its picture durably (a temporary file, flushed to disk, then
# renamed), so the floor is timed writing its file that way and plainly; and
# both writing to /dev/null, which leaves the file system out.
hyperfine --shell bash --warmup 20 --runs "$runs" --export-json "$work/times.json" \
  --command-name "run, file" "SHXTEXT_IMAGE=$work/run.png $program" \
  --command-name "floor, durable file" "$floor --durable $pictures $work/floor.png" \
  --command-name "floor, plain file" "$floor $pictures $work/floor.png" \
  --command-name "run, /dev/null" "SHXTEXT_IMAGE=/dev/null $program" \
  --command-name "floor, /dev/null" "$floor $pictures /dev/null"
python3 - "$work/times.json" <<'EOF'
import json, sys
median = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
for name, value in median.items():
    print(f"median {name:20} {value * 1000:6.2f} ms")
for run, floor in [("run, file", "floor, durable file"), ("run, file", "floor, plain file"),
                   ("run, /dev/null", "floor, /dev/null")]:
    print(f"{run} / {floor}: {median[run] / median[floor]:.2f}")
EOF
