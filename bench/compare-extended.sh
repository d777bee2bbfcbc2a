#!/usr/bin/env bash
# The renderer's benchmarks (a 99-character text on a real-sized font, and on
# real fonts) in both paths of the extended arithmetic: builds the hardware
# and the software path (Release, build-bench-hardware/ and
# build-bench-software/), runs each benchmark REPETITIONS times (default 10)
# and prints the fastest time of each path and their ratio. On a loaded
# machine the fastest of many repetitions is the steadiest figure.
#
# Usage: bench/compare-extended.sh [REPETITIONS] [FILTER]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
repetitions=${1:-10}
filter=${2:-Draw99Characters}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for path in hardware software; do
  option=OFF
  [ "$path" = software ] && option=ON
  build="$here/build-bench-$path"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSHXTEXT_TESTS=OFF \
        -DSHXTEXT_SOFTWARE_EXTENDED=$option >/dev/null
  cmake --build "$build" --target shxtext_bench >/dev/null
  "$build/bench/shxtext_bench" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
      --benchmark_format=csv 2>/dev/null >"$work/$path.csv"
done

# name -> fastest real time (ns) over the repetitions, aggregates left out.
fastest() {
  awk -F, 'NR > 1 && $1 !~ /_(mean|median|stddev|cv)"?$/ {
             name = $1; gsub(/"/, "", name)
             if (!(name in best) || $3 + 0 < best[name]) best[name] = $3 + 0
           }
           END { for (name in best) printf "%s %.0f\n", name, best[name] }' "$1" | sort
}
fastest "$work/hardware.csv" >"$work/hardware.txt"
fastest "$work/software.csv" >"$work/software.txt"
printf '%-48s %14s %14s %7s\n' benchmark "hardware ns" "software ns" ratio
join "$work/hardware.txt" "$work/software.txt" |
  awk '{ printf "%-48s %14d %14d %7.2f\n", $1, $2, $3, $3 / $2 }'
