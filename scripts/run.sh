#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DSHXTEXT_TESTS=OFF -DSHXTEXT_BENCH=OFF >&2
cmake --build "$here/build" >&2
cd "$here"
exec "$here/build/app/shxtext"
