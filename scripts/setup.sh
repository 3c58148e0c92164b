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
  clang libclang-rt-dev clang-format # the fuzz targets; scripts/check-format.sh
  # the command line's CAN checks and the VM rig (kernel, initramfs, QEMU)
  can-utils python3-can qemu-system-x86 linux-image-amd64 busybox-static cpio python3
  # the Debian package (dpkg-buildflags; CPack's library dependencies need
  # dpkg-shlibdeps and file) and its checks, the man pages
  dpkg-dev file lintian desktop-file-utils appstream man-db groff-base
)

"$here/scripts/install-packages.sh" "${packages[@]}"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
elif (($#)); then
  cmake "$build" "$@"
fi
cmake --build "$build" -j "$(nproc)"
