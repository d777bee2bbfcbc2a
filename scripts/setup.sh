#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Safe to run again.
set -euo pipefail

packages=(cmake ninja-build g++ clang pkg-config libsdl2-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool
          libclang-rt-14-dev libchafa-dev tmux x11-apps netpbm)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q >&2 || true
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
