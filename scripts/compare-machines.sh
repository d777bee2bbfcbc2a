#!/usr/bin/env bash
# The same whole runs on every tested processor, byte for byte: the x86-64
# build with the hardware arithmetic (the reference, built and run here) against
#  - the x86-64 build with the software arithmetic,
#  - the aarch64 and s390x builds of scripts/cross.sh, under qemu-user.
# The runs, the fonts, texts and angles are those of scripts/compare-runs.sh;
# traces, pictures, standard output and error and the status must be equal.
# Then the drawings of scripts/compare-drawings.sh: the SVG and DXF files of
# texts in several styles, and the specimen sheets, must be equal too.
#
#   scripts/compare-machines.sh [TARGET ...]   (default: software aarch64 s390x)
#
# A cross target must have been built by scripts/cross.sh TARGET. Exit status
# 0 only when no run differs anywhere.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(software aarch64 s390x)
fi
"$here/scripts/setup.sh"

# Optimised native builds of the program alone, as users get it.
build_native() {
  local build=$1
  shift
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF "$@" >/dev/null
  cmake --build "$build" --target shxtext >/dev/null
}
build_native "$here/build-compare-hardware"
reference="$here/build-compare-hardware/app/shxtext"

# Each target's program and how to get it.
program_for() {
  case "$1" in
    software)
      build_native "$here/build-compare-software" -DSHXTEXT_SOFTWARE_EXTENDED=ON || return 1
      echo "$here/build-compare-software/app/shxtext" ;;
    aarch64 | s390x)
      # The program under its emulator, as the cross build's tests start it.
      [ -x "$here/build-$1/tests/shxtext-emulated" ] || return 1
      echo "$here/build-$1/tests/shxtext-emulated" ;;
  esac
}

# The targets side by side, each with its own log, shown in order.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
pids=()
for target in "${targets[@]}"; do
  case "$target" in
    software | aarch64 | s390x) ;;
    *) echo "usage: $0 [software|aarch64|s390x ...]" >&2; exit 2 ;;
  esac
  (
    echo "== x86-64 hardware against $target"
    if ! program=$(program_for "$target"); then
      echo "no program for $target: its build failed, or scripts/cross.sh $target has not run"
      exit 1
    fi
    runs_status=0
    "$here/scripts/compare-runs.sh" "$reference" "$program" 2>&1 || runs_status=1
    "$here/scripts/compare-drawings.sh" "$reference" "$program" 2>&1 || runs_status=1
    exit $runs_status
  ) >"$logs/$target" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "$logs/${targets[$i]}" >&2
done
exit $status
