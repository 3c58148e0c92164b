#!/usr/bin/env bash
# Builds the Debian package veltaro_<version>_<arch>.deb from a build without
# tests and benchmarks (in build-pkg/, compiled with Debian's hardening
# flags) and prints its path.
#   scripts/package.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build-pkg}

# Debian's flags (optimisation, stack protector, fortify, relro). The build
# type None adds nothing of its own; CPack strips the programs.
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DVELTARO_TESTS=OFF -DVELTARO_BENCH=OFF -DVELTARO_FUZZ=OFF -DVELTARO_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack --config packaging/CPackConfig.cmake -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/veltaro_*.deb)
echo "$deb"
