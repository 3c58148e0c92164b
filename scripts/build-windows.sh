#!/usr/bin/env bash
# Cross-builds the Windows programs (veltaro.exe, veltaro-single.exe,
# veltaro-cli.exe) and the Windows protocol tests with MinGW-w64 into
# build-win/, and gathers each program with the DLLs it loads in
# build-win/dist/ (what the installer ships).
#   scripts/build-windows.sh [--no-install]
# The Qt 6.4.2 + libjpeg-turbo prefix for MinGW comes from
# VELTARO_MINGW_PREFIX, else is unpacked once from ../shared/toolchains/mingw/
# into ~/.cache; without either it says how to get one.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-win

usage() { sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
for arg in "$@"; do
  case $arg in
    --no-install) export VELTARO_SKIP_INSTALL=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "build-windows.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done

packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
          cmake ninja-build ccache qt6-base-dev qt6-base-dev-tools googletest xz-utils)
"$here/scripts/install-packages.sh" "${packages[@]}"

prefix=$("$here/scripts/mingw-prefix.sh")
echo "build-windows: Qt for MinGW in $prefix"

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_HOST_PATH=/usr -DVELTARO_BENCH=OFF -DVELTARO_WERROR=ON
fi
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/dist"
cmake --install "$build" --prefix "$build/dist" >/dev/null
echo "build-windows: the programs and what they load are in $build/dist"
