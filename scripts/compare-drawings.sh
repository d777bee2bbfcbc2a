#!/usr/bin/env bash
# Runs two builds of the program through the same drawings of the fonts'
# geometry and compares their SVG and DXF files byte for byte: every font
# given (by default the real fonts beside the project and the project's own),
# texts in several text styles, and each font's specimen sheet as SVG. PNG
# and PDF are left out: cairo draws them, and a build may have no cairo.
# Prints each drawing that differs; exit status 0 only when none does.
#
# Usage: scripts/compare-drawings.sh PROGRAM_A PROGRAM_B [FONT.shx ...]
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
texts=("Hallo Welt 0123" "The quick brown fox jumps over the lazy dog, 0123456789!"
       '%%d %%p %%c %%u underlined%%u 100%%% {|}~ #$&()*+,-./:;<=>?@[\]^_`'
       $'\xe6\xbc\xa2\xe5\xad\x97 \xe3\x81\x8b\xe3\x81\xaa \xef\xbc\x90\xef\xbc\x91\nsecond line')
styles=("" "--height 100" "--height 7.5 --width-factor 0.7 --oblique 15"
        "--angle 30 --align center --valign middle" "--angle -90 --align right --valign top --line-spacing 1.4"
        "--height 33.3 --angle 200 --oblique -10 --no-codes")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One run in its own directory: the file, standard output and error, status.
run_one() {
  local program=$1 out=$2
  shift 2
  mkdir -p "$out"
  local status=0
  (cd "$out" && LC_ALL=C.UTF-8 "$program" "$@" >"$out/stdout" 2>"$out/stderr") || status=$?
  echo "$status" >"$out/status"
}

runs=0
differing=0
compare() {
  local what=$1
  shift
  run_one "$program_a" "$work/a" "$@"
  run_one "$program_b" "$work/b" "$@"
  runs=$((runs + 1))
  if ! diff -rq "$work/a" "$work/b" >/dev/null; then
    differing=$((differing + 1))
    echo "differs: $what" >&2
    diff -rq "$work/a" "$work/b" >&2 || true
  fi
  rm -rf "$work/a" "$work/b"
}

for font in "${fonts[@]}"; do
  [ -f "$font" ] || continue
  font=$(realpath "$font")
  name=$(basename "$font")
  for t in "${!texts[@]}"; do
    for s in "${!styles[@]}"; do
      read -r -a options <<<"${styles[$s]}"
      for format in svg dxf; do
        compare "$name, text $t, style $s, $format" "${options[@]}" -o "drawing.$format" "$font" "${texts[$t]}"
      done
    done
  done
  compare "$name, sheet page 1" --table "$font" --page 1 -o sheet.svg
done
echo "$runs drawings compared, $differing differ"
[ "$differing" -eq 0 ]
