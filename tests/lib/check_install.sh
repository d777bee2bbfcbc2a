#!/bin/sh
# Installs the build into a fresh prefix and uses it as a user would: the C
# example built with pkg-config, the CMake example with find_package (shared
# and static), the Python module imported from the prefix; each run on a font.
#   check_install.sh BUILD_DIR SOURCE_DIR [EXTRA_COMPILER_FLAGS]
# A sanitizer build gives its flags as EXTRA_COMPILER_FLAGS, and the
# sanitizer runtimes Python must preload in SHXTEXT_PYTHON_PRELOAD.
set -eu
build=$1 source=$2 extra=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/shxtext-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
font=$source/fonts/shxsans.shx

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(dirname "$(find "$prefix" -name libshxtext.so.1 | head -n 1)")
for file in include/shxtext/shxtext.h share/man/man3/shxtext.3; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
for file in libshxtext.a libshxtext.so pkgconfig/shxtext.pc cmake/shxtext/shxtextConfig.cmake; do
  [ -e "$libdir/$file" ] || { echo "not installed: $libdir/$file"; exit 1; }
done
grep -q '^License: MIT$' "$libdir/pkgconfig/shxtext.pc" || { echo "shxtext.pc names no MIT license"; exit 1; }

# C with pkg-config, through the example's Makefile.
export PKG_CONFIG_PATH="$libdir/pkgconfig" LD_LIBRARY_PATH="$libdir"
make -s -C "$work" -f "$source/examples/c/Makefile" SRCDIR="$source/examples/c" CFLAGS="-O2 -Wall -Wextra -Werror $extra" LDFLAGS="$extra"
# A bare name: the installed fonts, found beside the installed library.
"$work/draw_svg" shxsans "Hallo Welt" > "$work/hallo.svg"
grep -q '<polyline points="' "$work/hallo.svg" || { echo "the C example drew nothing"; exit 1; }

# CMake with find_package, shared and static.
cmake -S "$source/examples/cmake" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="$extra" -DCMAKE_EXE_LINKER_FLAGS="$extra" > "$work/cmake.log"
cmake --build "$work/cmake" > "$work/cmake-build.log"
shared=$("$work/cmake/measure" "$font" "Hallo Welt")
static=$(LD_LIBRARY_PATH= "$work/cmake/measure_static" "$font" "Hallo Welt")
echo "$shared"
[ "$shared" = "$static" ] || { echo "static: $static"; exit 1; }
case $shared in *", 0 strokes"*) echo "the CMake example drew nothing"; exit 1 ;; esac
if readelf -d "$work/cmake/measure_static" | grep -q 'NEEDED.*libshxtext'; then
  echo "measure_static needs libshxtext.so"; exit 1
fi

# Python from the prefix, its metadata included.
python_dir=$(dirname "$(find "$prefix" -name 'shxtext*.so' -path '*packages*' | head -n 1)")
PYTHONPATH="$python_dir" LD_PRELOAD="${SHXTEXT_PYTHON_PRELOAD:-}" /usr/bin/python3 - "$font" <<'PY'
import importlib.metadata, sys
import shxtext
assert importlib.metadata.metadata("shxtext")["License"] == "MIT"
assert shxtext.__license__ == "MIT"
strokes = shxtext.Font(sys.argv[1]).strokes("Hallo Welt", height=2.5)
assert strokes and all(len(s) >= 2 for s in strokes), strokes
print("python:", len(strokes), "strokes")
PY
PYTHONPATH="$python_dir" LD_PRELOAD="${SHXTEXT_PYTHON_PRELOAD:-}" /usr/bin/python3 "$source/examples/python/svg_text.py" \
  shxsans "Hallo Welt" "$work/python.svg"
grep -q '<polyline points="' "$work/python.svg" || { echo "the Python example drew nothing"; exit 1; }
echo "installed and used from $prefix"
