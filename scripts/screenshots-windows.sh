#!/usr/bin/env bash
# Takes the README's Windows screenshots (docs/windows-*.png): both window
# programs as the setup file installs them (for the current user, in a
# private Wine prefix), each started from its Start-menu shortcut, connected
# to the simulator on COM1, in a virtual X server. On the way it checks that
# Save on the Test page writes Receive.txt into the user's Documents folder,
# where the shortcuts start the programs.
# Needs scripts/package-windows.sh (the setup file) and scripts/setup.sh (the
# simulator; VELTARO_BUILD names another build folder than build/).
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ -n "${E2E_INNER:-}" ] || "$here/scripts/install-packages.sh" wine64 fonts-wine xvfb xdotool imagemagick dbus
source "$here/tests/e2e/lib.sh"
e2e_enter_display "$@"
# The Windows programs draw through Wine (Qt's windows platform); Linux's
# platform and accessibility settings are not theirs.
unset QT_QPA_PLATFORM QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
source "$here/scripts/wine-env.sh"
sim=${VELTARO_BUILD:-$here/build}/tools/sim/veltaro-sim
setup=$(ls -t "$here"/build-win/package/veltaro-*-win64-setup.exe 2>/dev/null | head -n1)
[ -n "$setup" ] || { echo "screenshots-windows: no setup file; run scripts/package-windows.sh" >&2; exit 1; }
[ -x "$sim" ] || { echo "screenshots-windows: no $sim; run scripts/setup.sh" >&2; exit 1; }

trap 'wine_stop; e2e_cleanup' EXIT
wine_prefix_init "$E2E_WORK/prefix"
"$WINE" "$setup" /S /CurrentUser
win_path() { "$WINE" cmd /c echo "$1" | tr -d '\r'; }
unix_path() { "$WINE" winepath -u "$1" | tr -d '\r'; }
menu=$(unix_path "$(win_path %APPDATA%)\\Microsoft\\Windows\\Start Menu\\Programs")
documents=$(unix_path "$(win_path %USERPROFILE%)\\Documents")

# click WINDOW X Y: a left click at a point of the window (the Test page's
# controls have no keyboard shortcuts, and Wine's windows no accessibility bus).
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}

# wait_file FILE: until the program has written it (10 s at most).
wait_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}

# ok_dialog WINDOW: Return (Ok) until the dialog has closed. A program's
# first start under Wine can map the dialog before it takes keys.
ok_dialog() {
  for _ in $(seq 5); do
    e2e_key "$1" Return 2>/dev/null || return 0
    for _ in $(seq 20); do
      xdotool getwindowname "$1" >/dev/null 2>&1 &&
        xdotool search --onlyvisible --name '^Settings$' 2>/dev/null | grep -qx "$1" || return 0
      sleep 0.1
    done
  done
  echo "the connection dialog did not close" >&2
  return 1
}

# shoot OUTPUT SHORTCUT TITLE FILL SAVE-X SIM-ARGS...
# FILL: "settings" just connects; "test" also runs auto-send for a while and
# then saves the list (Save at SAVE-X: the editions' Test pages differ in width).
shoot() {
  local out=$1 shortcut=$2 title=$3 fill=$4 save_x=$5; shift 5
  e2e_start_sim "$sim" "$@"
  wine_map_com 1 "$VELTARO_COM1"
  "$WINE" start /unix "$menu/$shortcut"
  # Asked for anew at each use: at start-up Wine may replace the first
  # window it maps with another of the same title.
  local dlg
  win() { e2e_wait_window "$title"; }
  e2e_key "$(win)" F2
  dlg=$(e2e_wait_window "Settings")
  ok_dialog "$dlg"
  sleep 1.5
  if [ "$fill" = test ]; then
    click "$(win)" 24 253   # Use CAN Message
    click "$(win)" 53 313   # Auto
    sleep 3
    click "$(win)" 134 313  # Stop
  fi
  sleep 0.5
  import -window "$(win)" "$here/docs/$out.png"
  echo "wrote docs/$out.png"
  if [ "$fill" = test ]; then
    rm -f "$documents/Receive.txt"
    click "$(win)" "$save_x" 445  # Save
    if wait_file "$documents/Receive.txt"; then
      echo "Save wrote Receive.txt into Documents ($(wc -l <"$documents/Receive.txt") lines)"
    else
      echo "Save did not write Receive.txt into Documents ($documents)" >&2
      exit 1
    fi
  fi
  wine_stop
  kill "$E2E_SIM" 2>/dev/null || true
  wait "$E2E_SIM" 2>/dev/null || true
  wine_prefix_init "$WINEPREFIX"
}

mkdir -p "$here/docs"
shoot windows-veltaro-settings        Veltaro.lnk          "Veltaro"        settings -   --profile "R-2416-GX,fw3,2.0B,pair,userbaud"
shoot windows-veltaro-test            Veltaro.lnk          "Veltaro"        test     549 --mode operation --on-line echo
shoot windows-veltaro-single-settings "R-2416 Utility.lnk" "R-2416 Utility" settings -   --profile "R-2416,fw2,2.0A,pair"
shoot windows-veltaro-single-test     "R-2416 Utility.lnk" "R-2416 Utility" test     496 --mode operation --on-line echo
