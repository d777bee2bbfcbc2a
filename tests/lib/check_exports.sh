#!/bin/sh
# The shared library exports exactly the names recorded in the repository,
# carries its soname, and (linked with its C++ runtime inside) needs no
# libstdc++ of its users:
#   check_exports.sh LIBRARY SYMBOLS_FILE SONAME RUNTIME_INSIDE(0|1)
set -eu
library=$1 symbols=$2 soname=$3 runtime_inside=$4
exported=$(nm -D --defined-only "$library" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | LC_ALL=C sort -u)
expected=$(LC_ALL=C sort -u "$symbols")
if [ "$exported" != "$expected" ]; then
  echo "exports differ from $symbols (- recorded, + built):"
  printf '%s\n' "$expected" > "${TMPDIR:-/tmp}/shxtext-expected.$$"
  printf '%s\n' "$exported" | diff -u "${TMPDIR:-/tmp}/shxtext-expected.$$" - || true
  rm -f "${TMPDIR:-/tmp}/shxtext-expected.$$"
  exit 1
fi
dynamic=$(readelf -d "$library")
echo "$dynamic" | grep -q "Library soname: \[$soname\]" || { echo "soname is not $soname"; echo "$dynamic"; exit 1; }
if [ "$runtime_inside" = 1 ] && echo "$dynamic" | grep -q 'NEEDED.*libstdc++'; then
  echo "$library needs libstdc++ of its users:"; echo "$dynamic" | grep NEEDED; exit 1
fi
echo "$(echo "$exported" | wc -l) exports, as recorded; soname $soname"
