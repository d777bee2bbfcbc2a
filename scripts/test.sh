#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs all tests.
#   scripts/test.sh            the default build, in build-test/
#   scripts/test.sh software   with the software extended arithmetic
#                              (SHXTEXT_SOFTWARE_EXTENDED), in build-test-software/
#   scripts/test.sh thread     ThreadSanitizer instead, in build-test-thread/: only
#                              the library and the tests that draw from many threads
# The tests that need real SHX fonts take them from the folder
# SHXTEXT_TEST_FONTS names, else from ../shared/fonts, and skip without them.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
build="$here/build-test"
options=(-DSHXTEXT_SANITIZE=ON)
targets=()
tests=()
case "${1:-}" in
  "") ;;
  software) build="$here/build-test-software"; options+=(-DSHXTEXT_SOFTWARE_EXTENDED=ON) ;;
  thread)
    build="$here/build-test-thread"
    options=(-DSHXTEXT_THREAD_SANITIZE=ON -DSHXTEXT_PYTHON=OFF -DSHXTEXT_BENCH=OFF)
    targets=(--target lib_tests)
    tests=(-R '^Threads\.')
    ;;
  *) echo "usage: $0 [software|thread]" >&2; exit 2 ;;
esac
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${options[@]}"
cmake --build "$build" "${targets[@]}"
status=0
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "${tests[@]}" || status=$?
# ctest names the skipped tests; their reasons (real fonts not there, a tool
# not installed) are in its log, each counted once here.
log="$build/Testing/Temporary/LastTest.log"
if [ -f "$log" ] && grep -q ': Skipped$' "$log"; then
  echo "Skipped tests, by reason:"
  grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$' | sort | uniq -c | sort -rn
fi
exit "$status"
