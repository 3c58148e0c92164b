#!/usr/bin/env bash
# Builds the Debian package veltaro_<version>_<arch>.deb from a build without
# tests and benchmarks (in build-pkg/, compiled with Debian's hardening
# flags) and prints its path.
#   scripts/package.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build-pkg}

# Debian's flags with every hardening feature (optimisation, stack
# protector, fortify, relro, bindnow). The build type None adds nothing of
# its own; CPack strips the programs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DVELTARO_TESTS=OFF -DVELTARO_BENCH=OFF -DVELTARO_FUZZ=OFF -DVELTARO_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack --config CPackConfig.cmake -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/veltaro_*.deb)
echo "$deb"
