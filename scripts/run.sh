#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. The build says
# nothing when there is nothing to build, one line when there is, and shows
# its output only when it fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build"
"$here/scripts/setup.sh"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "run.sh: the build failed" >&2
    exit 1
  fi
}

if [ ! -f "$build/build.ninja" ]; then
  echo "run.sh: configuring the build in $build" >&2
  quietly cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
          -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF
fi
# Only what the program needs, shxtext and the fonts it depends on: a build
# configured with the tests may hold targets that are always out of date.
# A dry run lists what is out of date; "no work to do" when nothing is.
if ! ninja -C "$build" -n shxtext 2>/dev/null | grep -q "no work to do"; then
  echo "run.sh: building shxtext" >&2
  quietly cmake --build "$build" --target shxtext
fi
cd "$here"
exec "$build/app/shxtext"
