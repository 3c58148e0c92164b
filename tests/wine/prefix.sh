#!/usr/bin/env bash
# The Wine tests' shared set-up: one prefix for the whole CTest run (making
# one takes 10 to 20 s), its persistent wineserver, and one X server that
# every window program of the run uses (Wine's desktop process stays on the
# first display it saw). Its display number is in PREFIX/display.
#   prefix.sh start PREFIX | prefix.sh stop PREFIX
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"
action=$1 prefix=$2

case $action in
  start)
    wine_prefix_init "$prefix"
    if [ ! -s "$prefix/display" ] || ! kill -0 "$(cat "$prefix/xvfb.pid" 2>/dev/null)" 2>/dev/null; then
      rm -f "$prefix/display"
      setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$prefix/display" </dev/null >/dev/null 2>"$prefix/xvfb.log" &
      echo $! >"$prefix/xvfb.pid"
      for _ in $(seq 100); do [ -s "$prefix/display" ] && break; sleep 0.05; done
      [ -s "$prefix/display" ] || { cat "$prefix/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    fi
    # Wine's services and desktop start with the first program: start them
    # now, on this display, so that no test pays for it or races them.
    wine_use_prefix_display
    "$WINE" reg query 'HKCU\Software\Wine' >/dev/null 2>&1 || true
    echo "Wine prefix $prefix, X display $DISPLAY"
    ;;
  stop)
    export WINEPREFIX=$prefix
    wine_stop
    if [ -f "$prefix/xvfb.pid" ]; then kill "$(cat "$prefix/xvfb.pid")" 2>/dev/null || true; fi
    rm -f "$prefix/display" "$prefix/xvfb.pid"
    ;;
  *) echo "prefix.sh start|stop PREFIX" >&2; exit 2 ;;
esac
