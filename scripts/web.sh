#!/usr/bin/env bash
# Builds the web module (Emscripten) and the font page into build-web/, and
# serves it on http://127.0.0.1:8642/ (only there) until stopped.
#
#   scripts/web.sh              build and serve
#   scripts/web.sh build [DIR]  only build, into DIR (build-web/ by default)
#   scripts/web.sh serve [PORT] serve build-web/ as it is
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
command=${1:-all}
output="$here/build-web"
port=8642
case "$command" in
  all) ;;
  build) output=$(realpath -m "${2:-$output}") ;;
  serve) port=${2:-$port} ;;
  *) echo "usage: $0 [build [DIR] | serve [PORT]]" >&2; exit 2 ;;
esac

build() {
  if ! command -v emcmake >/dev/null; then
    echo "emscripten is not installed (scripts/setup.sh web installs it)" >&2
    exit 1
  fi
  # Emscripten's JavaScript optimiser runs on the node found first, which
  # finds Debian's acorn only in Debian's module folder.
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
  # Debian's emscripten ships its system libraries built (a frozen cache in
  # /usr/share/emscripten/cache): nothing is built there, so any user can build.
  emcmake cmake -S "$here/web" -B "$output/obj" -G Ninja -DSHXTEXT_WEB_OUTPUT="$output" >/dev/null
  cmake --build "$output/obj" -j8
  # The page beside the module, with the project's fonts where a native
  # build has compiled them (fonts/index.json lists them, maybe none).
  cp "$here"/web/page/* "$output/"
  mkdir -p "$output/fonts"
  local names=()
  for font in "$here"/fonts/*.shx; do
    [ -e "$font" ] || continue
    cp "$font" "$output/fonts/"
    names+=("\"$(basename "$font")\"")
  done
  (IFS=,; echo "[${names[*]}]") >"$output/fonts/index.json"
  echo "Built the module and the page in $output" >&2
}

serve() {
  echo "Serving $output on http://127.0.0.1:$port/ (Ctrl-C stops)" >&2
  cd "$output"
  exec /usr/bin/python3 -m http.server --bind 127.0.0.1 "$port"
}

case "$command" in
  all) build; serve ;;
  build) build ;;
  serve) serve ;;
esac
