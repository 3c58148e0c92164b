#!/bin/sh
# The bridge's throughput under emulation: frames per second each way at
# 115200 and 921600 bit/s, its CPU, and the loss within the line's
# capacity. The module is played by the host (tests/vm/host.py).
. /checks/lib.sh
HZ=100

now() { cut -d' ' -f1 /proc/uptime; }
cpu_ticks() { awk '{ print $14 + $15 }' /proc/$1/stat; }
out() { echo "@@out $*"; }

out "bridge benchmark, measured under QEMU emulation (TCG or KVM as logged); the emulated UART is not paced by its rate"
wait_for /dev/ttyUSB0
for link in "/dev/ttyS1 s1 8250" "/dev/ttyUSB0 u0 ftdi_sio"; do
set -- $link
PORT=$1 HOSTPORT=$2 DRIVER=$3
for rate in 115200 921600; do
  capacity=$((rate / 10 / 22))   # 22-byte lines per second the line carries
  seconds=5

  # Module -> bus: the module sends numbered lines at the line's capacity
  # for 5 s; the bridge's count of frames put on the bus, once it has taken
  # everything the line still held, against what the module sent.
  ask_for $HOSTPORT scripted $HOSTPORT
  start_bridge $PORT --baud $rate || { out "bridge did not start: $(cat /tmp/bridge.err)"; continue; }
  t0=$(now); c0=$(cpu_ticks $BRIDGE)
  host flood $HOSTPORT $((rate / 10)) $seconds
  sleep $seconds
  last=-1
  while :; do
    kill -USR1 $BRIDGE
    sleep 0.5
    [ "$(counter to_bus)" = "$last" ] && break
    last=$(counter to_bus)
  done
  t1=$(now); c1=$(cpu_ticks $BRIDGE)
  host flooded $HOSTPORT
  sent=$HOST_REPLY
  stop_bridge
  frames=$(counter to_bus)
  out "$DRIVER $rate bit/s module->bus: $sent frames sent at the line's capacity ($capacity/s), $frames on the bus in $(awk "BEGIN { printf \"%.2f\", $t1 - $t0 - 0.5 }") s = $(awk "BEGIN { printf \"%.0f\", $frames / ($t1 - $t0 - 0.5) }") frames/s, lost $((sent - frames)), bridge CPU $(awk "BEGIN { printf \"%.1f\", ($c1 - $c0) * 100 / $HZ / ($t1 - $t0) }")% of one core"

  # Bus -> module: 2,000 frames paced just under the line's capacity.
  ask_for $HOSTPORT scripted $HOSTPORT
  start_bridge $PORT --baud $rate || { out "bridge did not start: $(cat /tmp/bridge.err)"; continue; }
  host clear $HOSTPORT
  gap=$(awk "BEGIN { printf \"%.3f\", 1000 / ($capacity * 0.9) }")
  t0=$(now); c0=$(cpu_ticks $BRIDGE)
  cangen vcan0 -g $gap -n 2000 -I 123 -L 8 -D i
  wait_host_count $HOSTPORT 2000 20
  t1=$(now); c1=$(cpu_ticks $BRIDGE)
  got=$HOST_REPLY
  stop_bridge
  out "$DRIVER $rate bit/s bus->module: $got of 2000 frames in $(awk "BEGIN { printf \"%.2f\", $t1 - $t0 }") s = $(awk "BEGIN { printf \"%.0f\", $got / ($t1 - $t0) }") frames/s (cangen gap $gap ms), lost $((2000 - got)), dropped $(counter dropped_queue_full)+$(counter dropped_socket), bridge CPU $(awk "BEGIN { printf \"%.1f\", ($c1 - $c0) * 100 / $HZ / ($t1 - $t0) }")% of one core"
done
done
