#!/usr/bin/env bash
# The peak memory of the font tools on a large unifont: a generated shape
# source (bench/tools/make_large_unifont.py, about 9 MB compiled) compiled
# with shxc, dumped with shxdump and compiled back; the two fonts must be
# equal byte for byte. Each step's maximum resident set size comes from
# GNU time, beside the larger of its input and output.
#   bench/tools/round_trip_memory.sh [build directory, default build-release] [shapes, default 64000]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$here/build-release"}
count=${2:-64000}
[ -x /usr/bin/time ] || { echo "round_trip_memory.sh needs GNU time (/usr/bin/time)" >&2; exit 2; }
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target shxc shxdump >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/bench/tools/make_large_unifont.py" "$work/large.shp" "$count"

# Runs a step under GNU time and prints its peak memory against its files.
step() {
  local name=$1 input=$2 output=$3
  shift 3
  /usr/bin/time -f '%M %e' -o "$work/time.txt" "$@"
  read -r kib seconds <"$work/time.txt"
  local in_bytes out_bytes larger
  in_bytes=$(stat -c %s "$input")
  out_bytes=$(stat -c %s "$output")
  larger=$((in_bytes > out_bytes ? in_bytes : out_bytes))
  awk -v n="$name" -v k="$kib" -v i="$in_bytes" -v o="$out_bytes" -v l="$larger" -v s="$seconds" 'BEGIN {
    printf "%-22s in %6.1f MiB  out %6.1f MiB  peak %6.1f MiB  = %.2f x the larger  %5.2f s\n",
           n, i / 1048576, o / 1048576, k / 1024, k * 1024 / l, s }'
}

step "shxc source -> font" "$work/large.shp" "$work/large.shx" "$build/tools/shxc" -o "$work/large.shx" "$work/large.shp"
step "shxdump font -> source" "$work/large.shx" "$work/dumped.shp" sh -c "exec '$build/tools/shxdump' '$work/large.shx' >'$work/dumped.shp'"
step "shxc dump -> font" "$work/dumped.shp" "$work/again.shx" "$build/tools/shxc" -o "$work/again.shx" "$work/dumped.shp"
cmp "$work/large.shx" "$work/again.shx" && echo "round trip: the fonts are equal byte for byte"
