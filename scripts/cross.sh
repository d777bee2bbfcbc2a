#!/usr/bin/env bash
# Cross-builds the program, the tools and the tests for another processor and
# runs the tests under qemu-user:
#
#   scripts/cross.sh aarch64    64-bit ARM
#   scripts/cross.sh s390x      IBM Z, big-endian
#
# Installs what is missing (scripts/setup.sh TARGET), builds into
# build-TARGET/ (the program is build-TARGET/app/shxtext) without the window,
# and exits 0 only when every test passes. The tests run as the native ones
# do, with these differences:
#  - no sanitizers: their shadow memory does not work under qemu-user;
#  - the window and terminal screen tests are not built (no window, no Xvfb,
#    no chafa for these processors);
#  - tests with many cases run a share of them (SHXTEXT_EMULATED).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-}
case "$target" in
  aarch64 | s390x) ;;
  *) echo "usage: $0 aarch64|s390x" >&2; exit 2 ;;
esac
"$here/scripts/setup.sh" "$target"
build="$here/build-$target"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-$target.cmake" \
      -DSHXTEXT_WINDOW=OFF -DSHXTEXT_TERMINAL_SCREEN=OFF -DSHXTEXT_BENCH=OFF -DSHXTEXT_PYTHON=OFF >/dev/null
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
