#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) on the seed corpus. Fails on any crash, leak,
# hang or sanitizer report.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$here/build-fuzz"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DSHXTEXT_SANITIZE=ON -DSHXTEXT_FUZZ=ON \
      -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF
cmake --build "$build" --target fuzz_load_font fuzz_draw_text
for target in fuzz_load_font fuzz_draw_text; do
  work=$(mktemp -d)
  cp -r "$here/fuzz/corpus/$target/." "$work/" 2>/dev/null || true
  echo "== $target for ${seconds}s" >&2
  (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "$work")
  rm -rf "$work"
done
