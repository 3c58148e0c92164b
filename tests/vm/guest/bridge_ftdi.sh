# The bridge on the emulated FTDI adapter (ftdi_sio): both ways with and
# without checksum mode; pulled out while bridging, it ends with status 5
# and a message, without hanging.
if [ -e /dev/ttyUSB0 ]; then
  bridge_to_module /dev/ttyUSB0 u0 bridge_ftdi.can_to_serial_exact_lines 2 ""
  bridge_to_module /dev/ttyUSB0 u0 bridge_ftdi.can_to_serial_exact_lines_checksum 3 --refuse-plain-wakeup
  bridge_from_module /dev/ttyUSB0 u0 bridge_ftdi.serial_to_can_frames ""
  bridge_from_module /dev/ttyUSB0 u0 bridge_ftdi.serial_to_can_frames_checksum --refuse-plain-wakeup

  module u0 --mode operation
  if start_bridge /dev/ttyUSB0; then
    cangen vcan0 -g 5 -n 100 &
    host unplug-later u0 300
    wait_bridge 10
    if [ $BRIDGE_STATUS = 5 ] && grep -q "went away" /tmp/bridge.err; then
      ok "bridge_ftdi.unplug_status_5"
    else
      fail "bridge_ftdi.unplug_status_5: status $BRIDGE_STATUS, $(cat /tmp/bridge.err)"
    fi
    wait
    host plug u0
  else
    fail "bridge_ftdi.unplug_status_5: the bridge did not start: $(cat /tmp/bridge.err)"
  fi
else
  fail "bridge_ftdi: no /dev/ttyUSB0 (the emulated FTDI adapter)"
fi
