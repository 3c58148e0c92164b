#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages), then configures and
# builds. A second run installs nothing and builds only what changed.
#   scripts/setup.sh [build-dir] [extra cmake options...]
# VELTARO_SKIP_INSTALL=1 skips the installer (scripts/test.sh --no-install):
# missing packages are then only listed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
shift || true

packages=(
  g++ cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-serialport-dev qt6-qpa-plugins libjpeg62-turbo-dev
  googletest libgtest-dev
  xvfb xauth xdotool fonts-dejavu-core fonts-dejavu-extra
  imagemagick # scripts/screenshots.sh
  dbus dbus-x11 at-spi2-core python3-pyatspi
  clang libclang-rt-dev
  # the command line's CAN checks and the VM rig (kernel, initramfs, QEMU)
  can-utils python3-can qemu-system-x86 linux-image-amd64 busybox-static cpio python3
  # the Debian package (dpkg-buildflags; CPack's library dependencies need
  # dpkg-shlibdeps and file) and its checks, the man pages
  dpkg-dev file lintian desktop-file-utils appstream man-db groff-base
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})) && [ "${VELTARO_SKIP_INSTALL:-0}" = 1 ]; then
  echo "setup: not installing (VELTARO_SKIP_INSTALL=1); missing: ${missing[*]}" >&2
elif ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo" >&2; exit 1; }
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake "$build" "$@"
fi
cmake --build "$build" -j "$(nproc)"
