#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time: FUZZ_SECONDS,
# default 60. The seeds are fuzz/corpus/<target>/ and the saved crash inputs
# of fuzz/regressions/<target>/; what the run adds goes to a scratch copy. Any
# crash, leak, timeout, out-of-memory or sanitizer report fails the script;
# its input is left in build-fuzz/artifacts/<target>/, to be added to
# fuzz/regressions/<target>/ with the fix (the test build replays that folder).
# FUZZ_TARGETS names a subset, e.g. FUZZ_TARGETS=fuzz_draw_text. fuzz_layout
# reads its inputs as fuzz_draw_text does and starts from that one's seeds
# and saved inputs.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${FUZZ_SECONDS:-60}
targets=${FUZZ_TARGETS:-"fuzz_load_font fuzz_draw_text fuzz_font_tools fuzz_layout fuzz_library"}
build="$here/build-fuzz"
"$here/scripts/setup.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DSHXTEXT_SANITIZE=ON -DSHXTEXT_FUZZ=ON \
      -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" --target $targets
status=0
for target in $targets; do
  inputs=$target
  [ "$target" = fuzz_layout ] && inputs=fuzz_draw_text
  work=$(mktemp -d)
  artifacts="$build/artifacts/$target"
  mkdir -p "$artifacts"
  cp -r "$here/fuzz/corpus/$inputs/." "$work/"
  echo "== $target for ${seconds}s" >&2
  # No single input may take 10 s or 2 GB: the costliest font takes well under one second.
  if ! (cd "$work" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        "$work" "$here/fuzz/regressions/$inputs"); then
    echo "== $target failed; its input is in $artifacts/" >&2
    status=1
  fi
  rm -rf "$work"
done
exit $status
