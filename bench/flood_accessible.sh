#!/usr/bin/env bash
# bench_flood in a real X server (Xvfb) with the accessibility bus running
# and Qt's accessibility always on, as on a desktop where a screen reader's
# bus is present: the cost of telling accessibility about the list as well.
#   bench/flood_accessible.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$here/build}
seconds=${2:-30}
if [ -z "${FLOOD_INNER:-}" ]; then
  export FLOOD_INNER=1
  exec dbus-run-session -- bash "$0" "$build" "$seconds"
fi
work=$(mktemp -d -t veltaro-flood.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.05
done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
export QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
sleep 1 # the bus registers itself on the session bus
"$build/bench/bench_flood" "$seconds"
