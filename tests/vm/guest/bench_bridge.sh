#!/bin/sh
# The bridge's throughput under emulation: frames per second each way at
# 115200 and 921600 bit/s, its CPU, and the loss within the line's
# capacity. The module is played by the host (tests/vm/host.py).
. /checks/lib.sh
PORT=/dev/ttyS1
HZ=100

now() { cut -d' ' -f1 /proc/uptime; }
cpu_ticks() { awk '{ print $14 + $15 }' /proc/$1/stat; }
out() { echo "@@out $*"; }

out "bridge benchmark, measured under QEMU emulation (TCG or KVM as logged); the emulated UART is not paced by its rate"
for rate in 115200 921600; do
  capacity=$((rate / 10 / 22))   # 22-byte lines per second the line carries
  seconds=5

  # Module -> bus: the module sends numbered lines at the line's capacity.
  host scripted s1
  start_bridge $PORT --baud $rate || { out "bridge did not start: $(cat /tmp/bridge.err)"; continue; }
  start_candump
  t0=$(now); c0=$(cpu_ticks $BRIDGE)
  host flood s1 $((rate / 10)) $seconds
  sleep $seconds
  sleep 0.5
  t1=$(now); c1=$(cpu_ticks $BRIDGE)
  stop_candump
  stop_bridge
  frames=$(wc -l < /tmp/dump)
  first=$(head -1 /tmp/dump | sed 's/.*#DEADBEEF//'); last=$(tail -1 /tmp/dump | sed 's/.*#DEADBEEF//')
  expected=$(( 0x${last:-0} - 0x${first:-0} + 1 ))
  out "$rate bit/s module->bus: $frames frames in ${seconds} s = $((frames / seconds)) frames/s (line capacity $capacity/s), lost $((expected - frames)), bridge CPU $(awk "BEGIN { printf \"%.1f\", ($c1 - $c0) * 100 / $HZ / ($t1 - $t0) }")% of one core"

  # Bus -> module: 2,000 frames paced just under the line's capacity.
  host scripted s1
  start_bridge $PORT --baud $rate || { out "bridge did not start: $(cat /tmp/bridge.err)"; continue; }
  host clear s1
  gap=$(awk "BEGIN { printf \"%.3f\", 1000 / ($capacity * 0.9) }")
  t0=$(now); c0=$(cpu_ticks $BRIDGE)
  cangen vcan0 -g $gap -n 2000 -I 123 -L 8 -D i
  wait_host_count s1 2000 20
  t1=$(now); c1=$(cpu_ticks $BRIDGE)
  got=$HOST_REPLY
  stop_bridge
  out "$rate bit/s bus->module: $got of 2000 frames in $(awk "BEGIN { printf \"%.2f\", $t1 - $t0 }") s = $(awk "BEGIN { printf \"%.0f\", $got / ($t1 - $t0) }") frames/s (cangen gap $gap ms), lost $((2000 - got)), dropped $(counter dropped_queue_full)+$(counter dropped_socket), bridge CPU $(awk "BEGIN { printf \"%.1f\", ($c1 - $c0) * 100 / $HZ / ($t1 - $t0) }")% of one core"
done
