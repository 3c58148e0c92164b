#!/usr/bin/env bash
# Over AT-SPI, as a screen reader hears them: the group boxes inside
# "CAN Parameters" announce their own titles, and the fixed Tx CAN ID check
# box (which has no caption of its own) announces the label beside it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/lib.sh"
e2e_enter_display "$@"
multi=$1 single=$2

check_names() {
  local program=$1 title=$2; shift 2
  "$program" &
  local pid=$!
  E2E_PIDS+=("$pid")
  e2e_wait_window "$title" >/dev/null || exit 1
  /usr/bin/python3 "$here/atspi.py" "$title" names "$@" || {
    /usr/bin/python3 "$here/atspi.py" "$title" dump >&2 || true
    exit 1
  }
  kill "$pid"
}

check_names "$multi" "Veltaro" \
  "panel=CAN Parameters" "panel=End of RS-232 Command" "panel=User-defined CAN baud rate" \
  "check box=Fixed Tx CAN ID" "text=Fixed Tx CAN ID"
# The single-model edition has no user-defined timing group.
check_names "$single" "R-2416 Utility" \
  "panel=CAN Parameters" "panel=End of RS-232 Command" "check box=Fixed Tx CAN ID"
