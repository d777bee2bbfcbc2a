#!/usr/bin/env bash
# Installs the Debian packages the project needs, skipping those already present.
# Safe to run again.
#
#   scripts/setup.sh            what the native build, tests and tools need
#   scripts/setup.sh aarch64    also the cross build for 64-bit ARM: the cross
#                               compiler, qemu-user and the arm64 libraries
#                               (Debian multiarch)
#   scripts/setup.sh s390x      also the cross build for IBM Z: the cross
#                               compiler, qemu-user, and the s390x libraries
#                               unpacked into the private sysroot
#                               build-s390x/sysroot (SHXTEXT_SYSROOT)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:-}

packages=(cmake ninja-build g++ clang pkg-config libsdl2-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev hyperfine xvfb xdotool
          libclang-rt-14-dev libmpfr-dev libchafa-dev tmux x11-apps netpbm
          locales libxml2-dev
          libcairo2-dev poppler-utils python3-dev python3-pybind11 pybind11-dev python3-pytest
          fontforge python3-fontforge libfreetype-dev libharfbuzz-bin
          emscripten chromium chromium-driver python3-selenium)
foreign_architecture=""
case "$target" in
  "") ;;
  aarch64)
    foreign_architecture=arm64
    # The tests run against the arm64 run-time libraries of the host's
    # multiarch tree; libc6:arm64 also brings the code page converters.
    packages+=(g++-aarch64-linux-gnu qemu-user libstdc++6:arm64
               libpng-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64 libmpfr-dev:arm64
               libxml2-dev:arm64) ;;
  s390x)
    # s390x's libraries cannot be installed beside the host's (multiarch
    # needs equal versions, and the host's have security updates that
    # s390x's lack), so they are only downloaded and unpacked below: the
    # libraries to link with, and the run-time libraries qemu takes from
    # there (libc6 with its code page converters, libstdc++6, libgcc-s1).
    foreign_architecture=s390x
    packages+=(g++-s390x-linux-gnu qemu-user) ;;
  *) echo "usage: $0 [aarch64|s390x]" >&2; exit 2 ;;
esac
sysroot_packages=(libpng-dev zlib1g-dev libgtest-dev libgmock-dev libmpfr-dev libgmp-dev
                  libc6 libstdc++6 libgcc-s1 zlib1g)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive

# apt's lists know a foreign architecture's packages only once dpkg has it.
lists_stale=false
if [ -n "$foreign_architecture" ] && ! dpkg --print-foreign-architectures | grep -qx "$foreign_architecture"; then
  "${sudo_cmd[@]}" dpkg --add-architecture "$foreign_architecture"
  lists_stale=true
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ "$lists_stale" = true ] || [ ${#missing[@]} -gt 0 ]; then
  "${sudo_cmd[@]}" apt-get update -q >&2 || true
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

if [ "$target" = s390x ]; then
  sysroot=${SHXTEXT_SYSROOT:-"$here/build-s390x/sysroot"}
  # The list unpacked is kept in the sysroot: a changed list unpacks anew.
  if [ "$(cat "$sysroot/.complete" 2>/dev/null)" != "${sysroot_packages[*]}" ]; then
    echo "Unpacking into $sysroot: ${sysroot_packages[*]} (s390x)" >&2
    rm -rf "$sysroot"
    mkdir -p "$sysroot/debs"
    (cd "$sysroot/debs" && apt-get download -q "${sysroot_packages[@]/%/:s390x}" >&2)
    for deb in "$sysroot"/debs/*.deb; do
      dpkg-deb -x "$deb" "$sysroot"
    done
    rm -rf "$sysroot/debs"
    echo "${sysroot_packages[*]}" >"$sysroot/.complete"
  fi
fi
