#!/usr/bin/env bash
# A Windows window program under Wine, driven as a user drives it, against
# the simulator on COM1 (Wine's COM port mapping):
#   configuration mode: Connect reads the settings, Setting writes them back;
#   operation mode: a line typed and sent comes back from the module, is
#   listed, and Save writes it to Receive.txt in the current directory.
#   test_window.sh PROGRAM.exe "WINDOW TITLE" SIMULATOR
# Environment (from CTest): WINEPREFIX, made by prefix.sh with its X display.
# Wine gives no accessibility view of a window, so buttons are pressed by
# their place in the window (fixed size, fixed layout under the prefix's
# fonts). A place that no longer hits its button fails the test through
# what the module receives, never silently. VELTARO_WINE_SHOTS=DIR keeps a
# screenshot of each step there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/wine-env.sh"
source "$here/../../scripts/sim-device.sh"
source "$here/lib.sh"
program=$1 title=$2 sim=$3
wine_use_prefix_display

# Places in the main window (x y from its top left corner).
case $(basename "$program") in
  veltaro.exe)
    settings_tab="39 102" test_tab="97 102" setting="397 445" send_edit="202 283" send="354 314" save="521 446" ;;
  veltaro-single.exe) # starts on the Test page
    settings_tab="38 101" test_tab="98 101" setting="316 445" send_edit="182 283" send="312 314" save="480 446" ;;
  *) echo "no places known for $program" >&2; exit 2 ;;
esac

work=$(mktemp -d -t veltaro-wine.XXXXXX)
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  echo "--- simulator ---"; cat "$simlog"
  echo "--- program ---"; cat "$work/program.log" 2>/dev/null || true
  exit 1
}

shot() {
  [ -n "${VELTARO_WINE_SHOTS:-}" ] || return 0
  mkdir -p "$VELTARO_WINE_SHOTS"
  import -window root "$VELTARO_WINE_SHOTS/$(basename "$program" .exe)-$1.png"
}

# Waits up to 10 s for the simulator to log a line matching $1.
sim_saw() {
  for _ in $(seq 100); do
    grep -q -- "$1" "$simlog" && return 0
    sleep 0.1
  done
  return 1
}

start_module() {
  simlog=$work/sim-$1.log
  shift
  "$sim" "$@" >"$simlog" 2>&1 &
  pids+=($!)
  sim_wait_device "$simlog" "$!" || exit 1
  wine_map_com 1 "${SIM_DEVICE#*=}"
}

start_program() {
  (cd "$work" && exec "$WINE" "$program") >>"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  win=$(window_of "$title") || fail "no window titled '$title'"
}

connect() {
  xdotool key --window "$win" F2
  window_of "Settings" >/dev/null || fail "the connection dialog did not open"
  sleep 0.3
  xdotool key Return
}

# File / Exit; Yes to the question when connected. The program ends with 0.
leave() {
  xdotool key --window "$win" alt+f
  sleep 0.3
  xdotool key e
  sleep 0.5
  xdotool key Return
  # A Wine process takes some seconds to end after its last window.
  local t0=$SECONDS
  for _ in $(seq 300); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "still running 30 s after File / Exit"
  echo "(ended $((SECONDS - t0)) s after File / Exit)"
  local status=0
  wait "$program_pid" || status=$?
  [ "$status" -eq 0 ] || fail "exited with status $status"
}

# ---- configuration mode: read, then write back
start_module configuration --mode config
start_program
click "$win" "$settings_tab"
connect
sim_saw '<- #P1' || fail "the settings were not read"
shot settings
click "$win" "$setting"
sim_saw '<- \$P1' || fail "Setting wrote nothing"
sim_saw '<- \$P0' || fail "Setting did not write the RS-232 group"
# "Setting OK!!!" comes in a box titled as the program.
windows_titled() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | wc -l; }
for _ in $(seq 100); do [ "$(windows_titled)" -ge 2 ] && break; sleep 0.1; done
[ "$(windows_titled)" -ge 2 ] || fail "no box after Setting"
shot setting-ok
xdotool key Return
for _ in $(seq 100); do [ "$(windows_titled)" -le 1 ] && break; sleep 0.1; done
echo "ok: read the settings and wrote them back"
leave
echo "ok: left with status 0"

# ---- operation mode: send, list, save
start_module operation --mode operation --on-line echo
start_program
click "$win" "$test_tab"
connect
sim_saw '<- #A' || fail "no wake-up"
sleep 1
click "$win" "$send_edit"
xdotool type --delay 20 "hello module"
click "$win" "$send"
sim_saw '<- hello module' || fail "the line was not sent"
sleep 0.5
click "$win" "$save"
for _ in $(seq 50); do [ -s "$work/Receive.txt" ] && break; sleep 0.1; done
shot test
[ "$(od -An -c "$work/Receive.txt" | tr -s ' ')" = " h e l l o m o d u l e \r \r \n" ] ||
  fail "Receive.txt holds $(od -An -c "$work/Receive.txt" 2>/dev/null)"
echo "ok: the echoed line was listed and saved to Receive.txt"
leave
echo "ok: left while connected, status 0"
