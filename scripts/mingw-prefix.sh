#!/usr/bin/env bash
# Prints the Qt 6.4.2 + libjpeg-turbo prefix for MinGW-w64 that the Windows
# build uses: VELTARO_MINGW_PREFIX when set, else the packed prefix from the
# shared toolchains folder (../shared beside the checkout, or VELTARO_SHARED),
# unpacked once into ~/.cache.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
name=qt6.4.2-mingw-w64
toolchain=lib/cmake/Qt6/qt.toolchain.cmake

if [ -n "${VELTARO_MINGW_PREFIX:-}" ]; then
  [ -f "$VELTARO_MINGW_PREFIX/$toolchain" ] ||
    { echo "mingw-prefix: VELTARO_MINGW_PREFIX=$VELTARO_MINGW_PREFIX holds no $toolchain" >&2; exit 1; }
  echo "$VELTARO_MINGW_PREFIX"
  exit 0
fi

cache=${XDG_CACHE_HOME:-$HOME/.cache}
if [ ! -f "$cache/$name/$toolchain" ]; then
  archive=
  for shared in "$here/../shared" "${VELTARO_SHARED:-/work/shared}"; do
    if [ -f "$shared/toolchains/mingw/$name.tar.xz" ]; then
      archive=$shared/toolchains/mingw/$name.tar.xz
      break
    fi
  done
  if [ -z "$archive" ]; then
    cat >&2 <<MSG
mingw-prefix: no Qt for MinGW found. Either
  - set VELTARO_MINGW_PREFIX to a Qt 6.4.2 + libjpeg-turbo prefix built for
    x86_64-w64-mingw32 (with lib/cmake/Qt6/qt.toolchain.cmake), or
  - put the shared toolchains folder beside the checkout (../shared/toolchains/mingw/
    with $name.tar.xz), or
  - rebuild the prefix from Debian's sources with that folder's build.sh
    (about 35 minutes on two cores) and point VELTARO_MINGW_PREFIX at it.
MSG
    exit 1
  fi
  mkdir -p "$cache"
  tar -C "$cache" -xf "$archive"
fi
echo "$cache/$name"
