#!/usr/bin/env bash
# CPU of the Windows programs under Wine, measured from the Linux side (the
# program's own process and the prefix's wineserver), against the simulator
# on a COM port:
#   1. veltaro.exe connected in operation mode to a silent module, idle;
#   2. veltaro.exe on the Test page under the 921600 bit/s flood;
#   3. veltaro-cli.exe monitor under the flood, and the lines it wrote.
#   bench/wine_cpu.sh [SECONDS]   (default 20 each; after scripts/test.sh)
# Prints figures; asserts nothing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/wine-env.sh"
source "$here/scripts/sim-device.sh"
source "$here/tests/wine/lib.sh"
seconds=${1:-20}
sim=$here/build/tools/sim/veltaro-sim
dist=$here/build-win/dist
work=$(mktemp -d -t veltaro-winebench.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  bash "$here/tests/wine/prefix.sh" stop "$work/prefix" >/dev/null 2>&1 || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

bash "$here/tests/wine/prefix.sh" start "$work/prefix" >/dev/null
export WINEPREFIX=$work/prefix WINEPATH=
wine_use_prefix_display
hz=$(getconf CLK_TCK)

ticks() { # utime + stime of a process, in clock ticks
  awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0
}
server_pid() { pgrep -n -f "wineserver.*-p" || echo 0; }
percent() { echo "scale=2; 100 * $1 / ($hz * $2)" | bc; }

start_module() {
  "$sim" "$@" >"$work/sim.log" 2>&1 &
  pids+=($!)
  sim_wait_device "$work/sim.log" "$!" >/dev/null
  wine_map_com 1 "${SIM_DEVICE#*=}"
}

measure() { # label pid
  local server a b s1 s2
  server=$(server_pid)
  a=$(ticks "$2"); s1=$(ticks "$server")
  sleep "$seconds"
  b=$(ticks "$2"); s2=$(ticks "$server")
  printf '%-44s program %6s%%  wineserver %6s%%  of a core\n' "$1" \
    "$(percent $((b - a)) "$seconds")" "$(percent $((s2 - s1)) "$seconds")"
}

window_connected_in_operation() {
  (cd "$work" && exec "$WINE" "$dist/veltaro.exe") >/dev/null 2>&1 &
  pids+=($!)
  win_pid=$!
  win=$(window_of Veltaro)
  click "$win" "97 102" # the Test page
  xdotool key --window "$win" F2
  window_of Settings >/dev/null
  sleep 0.3
  xdotool key Return
  sleep 3
}

echo "Windows programs under $("$WINE" --version), $seconds s each"
start_module --mode operation
window_connected_in_operation
measure "veltaro.exe idle, connected, silent module" "$win_pid"
kill "$win_pid"; wait "$win_pid" 2>/dev/null || true

start_module --mode operation --flood
window_connected_in_operation
measure "veltaro.exe Test page, 921600 flood" "$win_pid"
kill "$win_pid"; wait "$win_pid" 2>/dev/null || true

start_module --mode operation --flood
"$WINE" "$dist/veltaro-cli.exe" monitor --port COM1 --no-wakeup --format raw --duration "$((seconds + 3))" \
  >"$work/monitor.out" 2>"$work/monitor.err" &
cli_pid=$!
pids+=("$cli_pid")
sleep 3
measure "veltaro-cli.exe monitor, 921600 flood" "$cli_pid"
wait "$cli_pid" || true
# The flood's lines are numbered (the last 8 hexadecimal digits): every
# number after the first must follow the one before.
python3 - "$work/monitor.out" <<'PY'
import re, sys
numbers = [int(m.group(1), 16) for m in re.finditer(rb"t1238DEADBEEF([0-9A-F]{8})", open(sys.argv[1], "rb").read())]
lost = sum(b - a - 1 for a, b in zip(numbers, numbers[1:]) if b > a + 1)
print(f"veltaro-cli.exe monitor: {len(numbers)} flood lines written, {lost} lost between the first and the last")
PY
