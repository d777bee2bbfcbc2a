#!/usr/bin/env bash
# Runs two builds of the program through the same whole runs and compares
# their traces and pictures byte for byte: every font given (by default the
# real fonts beside the project and the project's own), three texts, and the
# angles that matter (multiples of 90, their neighbours, wraps). Prints each
# run that differs; exit status 0 only when none does.
#
# Usage: scripts/compare-runs.sh PROGRAM_A PROGRAM_B [FONT.shx ...]
# For example the hardware and the software arithmetic:
#   scripts/compare-runs.sh build/app/shxtext build-soft/app/shxtext
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  echo "usage: $0 PROGRAM_A PROGRAM_B [FONT.shx ...]" >&2
  exit 2
fi
program_a=$(realpath "$1")
program_b=$(realpath "$2")
shift 2
fonts=("$@")
if [ ${#fonts[@]} -eq 0 ]; then
  fonts=("$here"/../shared/fonts/*.shx "$here"/fonts/*.shx)
fi
texts=("Hallo Welt 0123" "The quick brown fox jumps over the lazy dog, 0123456789!" '{|}~ #$%&()*+,-./:;<=>?@[\]^_`')
angles=(0 1 -1 15 30 45 90 -90 135 180 200 270 359 360 720 -32768)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run in its own directory (names relative to it, so that messages naming
# them match): trace, picture, standard output and error, status.
run_one() {
  local program=$1 out=$2 font=$3 text=$4 angle=$5
  mkdir -p "$out"
  local status=0
  printf '%s\n%s\n%s\n\n' "$font" "$text" "$angle" |
    (cd "$out" && SHXTEXT_SCREEN=image SHXTEXT_IMAGE=picture.png SHXTEXT_TRACE=trace \
       "$program" >"$out/stdout" 2>"$out/stderr") || status=$?
  echo "$status" >"$out/status"
}

runs=0
differing=0
for font in "${fonts[@]}"; do
  [ -f "$font" ] || continue
  font=$(realpath "$font")
  for t in "${!texts[@]}"; do
    for angle in "${angles[@]}"; do
      run_one "$program_a" "$work/a" "$font" "${texts[$t]}" "$angle"
      run_one "$program_b" "$work/b" "$font" "${texts[$t]}" "$angle"
      runs=$((runs + 1))
      if ! diff -rq "$work/a" "$work/b" >/dev/null; then
        differing=$((differing + 1))
        echo "differs: $(basename "$font"), text $t, angle $angle" >&2
        diff -rq "$work/a" "$work/b" >&2 || true
      fi
      rm -rf "$work/a" "$work/b"
    done
  done
done
echo "$runs runs compared, $differing differ"
[ "$differing" -eq 0 ]
