#!/usr/bin/env bash
# Sets everything up, builds (warnings as errors), and runs every test.
#   scripts/test.sh [--sanitize] [--no-install]
#   --sanitize     the Linux tests under AddressSanitizer + UBSan (in build-asan)
#   --no-install   skip the package installer (scripts/setup.sh): for a
#                  developer whose machine already has what the build needs
# Without --sanitize the libFuzzer targets are built with clang (in
# build-fuzz), and each gets a short smoke run (the fuzz_smoke target, a few
# thousand inputs each); run them longer by hand (see README). The Windows
# programs are cross-built too (scripts/build-windows.sh, in build-win) and
# their tests run under Wine in the same CTest run (label "wine").
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() { sed -n '2,9s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

build=$here/build
# Warnings fail the normal and the fuzz build. Not the sanitizer build: its
# instrumentation makes GCC's flow warnings (maybe-uninitialized and the like)
# report code that is fine.
cmake_args=(-DVELTARO_WERROR=ON -DVELTARO_WINDOWS_BUILD="$here/build-win")
fuzz_smoke=1
windows=1
for arg in "$@"; do
  case $arg in
    --sanitize)
      build=$here/build-asan
      cmake_args=(-DVELTARO_WERROR=OFF -DVELTARO_SANITIZE=ON -DVELTARO_BENCH=OFF)
      export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
      export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
      fuzz_smoke=0 # the fuzz targets carry both sanitizers already
      windows=0    # the Windows programs are not instrumented
      ;;
    --no-install) export VELTARO_SKIP_INSTALL=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "test.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done
"$here/scripts/setup.sh" "$build" "${cmake_args[@]}"

if ((windows)); then
  wine_packages=(wine64 fonts-wine xvfb xdotool imagemagick perl)
  "$here/scripts/install-packages.sh" "${wine_packages[@]}"
  "$here/scripts/build-windows.sh"
fi

if ((fuzz_smoke)); then
  fuzz=$here/build-fuzz
  CC=clang CXX=clang++ cmake -S "$here" -B "$fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTARO_FUZZ=ON -DVELTARO_TESTS=OFF -DVELTARO_BENCH=OFF -DVELTARO_WERROR=ON >/dev/null
  cmake --build "$fuzz" -j "$(nproc)" --target fuzz_smoke
fi

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" --timeout 300
