# The bridge on the emulated FTDI adapter: pulled out while bridging, it
# ends with status 5 and a message, without hanging.
if [ -e /dev/ttyUSB0 ]; then
  host sim u0 --mode operation
  wait_for /dev/ttyUSB0
  sleep 0.5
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
fi
