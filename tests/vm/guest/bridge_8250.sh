# The bridge on the 8250 port (ttyS1) against the simulator: both ways,
# every frame kind, DLC 0 to 8, with and without checksum mode; bursts;
# error and CAN FD frames; wrong mode; the interface going away.
PORT=/dev/ttyS1

bridge_to_module $PORT s1 bridge_8250.can_to_serial_exact_lines 2 ""
bridge_to_module $PORT s1 bridge_8250.can_to_serial_exact_lines_checksum 3 --refuse-plain-wakeup
bridge_from_module $PORT s1 bridge_8250.serial_to_can_frames ""
bridge_from_module $PORT s1 bridge_8250.serial_to_can_frames_checksum --refuse-plain-wakeup

# Lines that are no frame and lines with a wrong checksum: counted, shown
# with --verbose, not forwarded. SIGUSR1 shows the counters and goes on.
check_not_frames() {
  local name=$1 mode=$2 counts=$3
  shift 3
  host scripted s1 $mode
  start_bridge $PORT --verbose || { fail "$name: the bridge did not start: $(cat /tmp/bridge.err)"; return; }
  start_candump
  host emit s1 "$@"
  for i in $(seq 50); do [ "$(wc -l < /tmp/dump)" -ge 2 ] && break; sleep 0.1; done
  # The counters as the bridge reports them on SIGUSR1, asked for until every
  # line emitted is counted (or 5 s have passed).
  for i in $(seq 50); do
    kill -USR1 $BRIDGE
    sleep 0.1
    [ "$(counter to_bus) $(counter not_frames) $(counter bad_checksums)" = "$counts" ] && break
  done
  stop_candump
  stop_bridge
  local got="$(cut -d' ' -f3 /tmp/dump | tr '\n' ' ')"
  local seen="$(counter to_bus) $(counter not_frames) $(counter bad_checksums)"
  if [ "$got" = "123#AABB 123#R " ] && [ "$seen" = "$counts" ] && grep -q "running$" /tmp/bridge.err \
     && grep -q "not forwarded" /tmp/bridge.err && [ $BRIDGE_STATUS = 0 ]; then
    ok "$name"
  else
    fail "$name: status $BRIDGE_STATUS, candump: $got, to_bus not_frames bad_checksums: $seen"
  fi
}
check_not_frames bridge_8250.not_frames_counted "" "2 4 0" t1232AABB hello z t12 T1230 t12303A
check_not_frames bridge_8250.not_frames_counted_checksum checksum "2 2 1" t1232AABB+ t1232AABBFF hello T1230+ t1230

# 1,000 frames paced within the line's capacity: none lost.
host sim s1 --mode operation
start_bridge $PORT
host clear s1
cangen vcan0 -g 4 -n 1000 -I 123 -L 8 -D i
wait_host_count s1 1000 20
stop_bridge
if [ "$HOST_REPLY" = 1000 ] && [ "$(counter to_serial)" = 1000 ] && [ "$(counter dropped_queue_full)" = 0 ]; then
  ok "bridge_8250.burst_1000_paced_none_lost"
else
  fail "bridge_8250.burst_1000_paced_none_lost: module got $HOST_REPLY; $(grep to_serial= /tmp/bridge.err | tail -1)"
fi

# A burst faster than the line (here the module stops reading, so the line
# backs up): what the queue cannot hold is counted, the rest arrives.
# The kernel's receive backlog holds the whole burst, so that every frame
# reaches the bridge's socket (the bus itself loses none).
echo 10000 > /proc/sys/net/core/netdev_max_backlog
host sim s1 --mode operation
start_bridge $PORT
host clear s1
host pause s1
cangen vcan0 -g 0 -p 100 -n 5000 -I 123 -L 8 -D i || fail "bridge_8250.burst_too_fast_counted: cangen could not send them all"
host resume s1
wait_host_count s1 5000 5
stop_bridge
sent=$(counter to_serial)
dropped=$(($(counter dropped_queue_full) + $(counter dropped_socket)))
if [ "$HOST_REPLY" = "$sent" ] && [ $((sent + dropped)) = 5000 ] && [ "$dropped" -gt 0 ]; then
  ok "bridge_8250.burst_too_fast_counted"
  echo "@@log burst faster than the line: $sent sent, $dropped dropped and counted"
else
  fail "bridge_8250.burst_too_fast_counted: module got $HOST_REPLY; $(grep to_serial= /tmp/bridge.err | tail -1)"
fi

# Error frames and CAN FD frames are counted, never forwarded.
host sim s1 --mode operation
start_bridge $PORT
host clear s1
cansend vcan0 20000004#0000000000000000
cansend vcan0 123##1AABBCCDDEEFF0011223344
cansend vcan0 321#42
# Frames are read from the socket in order: once the data frame's line is
# at the module, the error and CAN FD frames before it have been counted.
wait_host_count s1 1 5
host received s1
stop_bridge
if [ "$(cat /tmp/host-lines)" = 't321142\r' ] && [ "$(counter error_frames)" = 1 ] && [ "$(counter fd_frames)" = 1 ]; then
  ok "bridge_8250.error_and_fd_frames_counted"
else
  fail "bridge_8250.error_and_fd_frames_counted: module got $(cat /tmp/host-lines); $(grep to_serial= /tmp/bridge.err | tail -1)"
fi

# A module in configuration mode: status 4 and a message, nothing bridged.
host sim s1 --mode config
veltaro-cli bridge --port $PORT --can vcan0 2> /tmp/bridge.err
status=$?
if [ $status = 4 ] && grep -q "operation mode" /tmp/bridge.err; then
  ok "bridge_8250.configuration_mode_status_4"
else
  fail "bridge_8250.configuration_mode_status_4: status $status, $(cat /tmp/bridge.err)"
fi

# The interface goes away: a message and status 1.
host sim s1 --mode operation
start_bridge $PORT
ip link del dev vcan0
wait_bridge 10
if [ $BRIDGE_STATUS = 1 ] && grep -q "vcan0 went away" /tmp/bridge.err; then
  ok "bridge_8250.interface_gone_status_1"
else
  fail "bridge_8250.interface_gone_status_1: status $BRIDGE_STATUS, $(cat /tmp/bridge.err)"
fi
ip link add dev vcan0 type vcan && ip link set vcan0 up
