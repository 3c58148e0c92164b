# Sourced by the Windows scripts and the tests under Wine: a private Wine
# prefix ready for the Windows programs, and COM ports mapped to Linux
# devices (the simulator's pseudo-terminals).
#
#   wine_prefix_init DIR   makes DIR a 64-bit Wine prefix (once; ~20 s) with
#                          the fonts a Windows desktop has, exports
#                          WINEPREFIX, and starts a persistent wineserver
#   wine_map_com N DEVICE  COMN opens DEVICE from now on (while the server runs)
#   wine_stop              ends the prefix's wineserver (and its programs)
#   "$WINE" PROGRAM.exe    runs a program
#
# Debian's wine64 has no "wine" on PATH; its loader is /usr/lib/wine/wine64.
WINE=${WINE:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=${WINEDEBUG:--all}
# No desktop integration (menus, file associations) from a test prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-winemenubuilder.exe=d}

wine_prefix_init() {
  export WINEPREFIX=$1
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$WINE" wineboot -i </dev/null >/dev/null 2>&1
    "$WINESERVER" -w
    # Windows' dialog font (MS Shell Dlg is Tahoma). Without it Qt's line
    # edits draw no text under Wine; Debian's fonts-wine has Wine's Tahoma,
    # which a prefix does not pick up by itself.
    cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
    # Arial, Qt's sans-serif fallback on Windows (the main windows ask for
    # "Sans Serif", which Windows does not have): a bare prefix has none,
    # and combo boxes and line edits in that font then draw no text.
    "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Arial /d 'DejaVu Sans' /f >/dev/null 2>&1
    "$WINESERVER" -w
  fi
  # A persistent server keeps the COM links below: Wine rewrites the
  # prefix's dosdevices links from its own configuration when it starts.
  # Its output goes nowhere: a caller that waits for its pipes to close
  # (CTest) would wait for the server.
  "$WINESERVER" -p </dev/null >/dev/null 2>&1 || true # already running: keep it
}

wine_map_com() {
  # Wine's mount manager relinks the COM ports from the Ports key when the
  # prefix's services start (with the first program after the server), so
  # the key names the device too; running reg starts them, and the link
  # made after it lasts as long as the server.
  [ "$(readlink "$WINEPREFIX/dosdevices/com$1" 2>/dev/null)" = "$2" ] && return 0
  "$WINE" reg add 'HKLM\Software\Wine\Ports' /v "COM$1" /d "$2" /f >/dev/null 2>&1
  ln -sfn "$2" "$WINEPREFIX/dosdevices/com$1"
}

# Every program of a prefix uses the X display of the first one (Wine's
# desktop process stays on it): the tests' prefix keeps its display's
# number in PREFIX/display (tests/wine/prefix.sh), and every program of the
# run uses it, windows or not.
wine_use_prefix_display() {
  if [ -s "$WINEPREFIX/display" ]; then
    export DISPLAY=:$(head -n1 "$WINEPREFIX/display")
  fi
}

wine_stop() {
  "$WINESERVER" -k 2>/dev/null || true
}
