# Helpers for the guest's check scripts.

# host REQUEST...: asks the host (over the console) and waits for its answer;
# the answer's first line is in HOST_REPLY, further lines in /tmp/host-lines.
host() {
  echo "@@ $*"
  : > /tmp/host-lines
  while IFS= read -r line < /dev/console; do
    case $line in
      @@done*) HOST_REPLY=${line#@@done }; return 0 ;;
      @@line\ *) echo "${line#@@line }" >> /tmp/host-lines ;;
    esac
  done
  return 1
}

ok() { echo "ok $*"; }
fail() { echo "FAIL $*"; }

# wait_for PATH: up to 5 s for PATH to exist.
wait_for() {
  for i in $(seq 100); do [ -e "$1" ] && return 0; sleep 0.05; done
  return 1
}

# --- The bridge -------------------------------------------------------------

# start_bridge DEVICE [OPTIONS]: runs the bridge to vcan0 in the background
# (stderr in /tmp/bridge.err) and waits until it bridges. False when it ended.
start_bridge() {
  local device=$1
  shift
  veltaro-cli bridge --port "$device" --can vcan0 "$@" 2> /tmp/bridge.err &
  BRIDGE=$!
  for i in $(seq 200); do
    grep -q "<->" /tmp/bridge.err && return 0
    kill -0 $BRIDGE 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}

# wait_bridge [SECONDS]: waits for the bridge to end (killing it after
# SECONDS, default 10); its exit status in BRIDGE_STATUS (124: it hung).
wait_bridge() {
  local limit=$((${1:-10} * 20))
  for i in $(seq $limit); do
    kill -0 $BRIDGE 2>/dev/null || break
    sleep 0.05
  done
  if kill -0 $BRIDGE 2>/dev/null; then
    kill -KILL $BRIDGE
    wait $BRIDGE
    BRIDGE_STATUS=124
  else
    wait $BRIDGE
    BRIDGE_STATUS=$?
  fi
}

stop_bridge() {
  kill -TERM $BRIDGE
  wait_bridge 10
}

# counter NAME: the named counter from the bridge's last counters line.
counter() {
  grep "to_serial=" /tmp/bridge.err | tail -1 | sed -n "s/.*[ :]$1=\([0-9]*\).*/\1/p"
}

# wait_host_count PORT N [SECONDS]: until the module on PORT has received N
# lines (or the time is over); the count in HOST_REPLY.
wait_host_count() {
  local limit=$((${3:-10} * 10)) last=-1 still=0
  for i in $(seq $limit); do
    host count "$1"
    [ "$HOST_REPLY" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# frames COLUMN: a column of /checks/frames.txt (1 frame, 2 line, 3 with checksum).
frames() { grep -v '^#' /checks/frames.txt | cut -d' ' -f"$1"; }
[ "$(frames 1 | wc -l)" = 15 ] || echo "FAIL rig: /checks/frames.txt is missing or short"

# The USB device number of the adapter behind /dev/ttyUSB0; empty when none.
adapter_number() { [ -e /dev/ttyUSB0 ] && cat /sys/class/tty/ttyUSB0/device/../../devnum 2>/dev/null; }

# ask_for PORT REQUEST...: asks the host something that may give PORT a new
# module. For the USB adapter ("u0") the host plugs in a new one: wait until
# the guest has it, its number unchanged for 300 ms (a quick unplug and plug
# can make the hub driver enumerate the new device twice).
ask_for() {
  local port=$1 before=$(adapter_number) seen="" steady=0 now
  shift
  host "$@"
  case $port in u*) ;; *) return 0 ;; esac
  for i in $(seq 500); do
    now=$(adapter_number)
    if [ -z "$now" ] || [ "$now" = "$before" ] || [ "$now" != "$seen" ]; then
      seen=$now
      steady=0
    else
      steady=$((steady + 1))
      [ $steady -ge 15 ] && return 0
    fi
    sleep 0.02
  done
  return 1
}

# module PORT OPTIONS...: the simulator with these options behind PORT.
module() { local port=$1; shift; ask_for $port sim $port "$@"; }

# Receivers bound to vcan0 in the kernel's CAN core.
can_receivers() { grep -c vcan0 /proc/net/can/rcvlist_all; }

# start_candump: candump -L on vcan0 into /tmp/dump, once it is listening.
start_candump() {
  local before=$(can_receivers)
  candump -L vcan0 > /tmp/dump &
  DUMP=$!
  for i in $(seq 100); do [ "$(can_receivers)" -gt "$before" ] && return 0; sleep 0.02; done
  return 1
}

stop_candump() { kill $DUMP; wait $DUMP; }

# cansend in the guest gives exactly the Test page's lines at the module.
bridge_to_module() {
  local device=$1 port=$2 name=$3 column=$4 options=$5
  module $port --mode operation $options
  start_bridge $device || { fail "$name: the bridge did not start: $(cat /tmp/bridge.err)"; return; }
  host clear $port
  for f in $(frames 1); do cansend vcan0 "$f"; done
  wait_host_count $port $(frames 1 | wc -l) 10
  host received $port
  frames $column | sed 's/$/\\r/' > /tmp/expected
  stop_bridge
  if cmp -s /tmp/expected /tmp/host-lines && [ "$(counter to_serial)" = "$(frames 1 | wc -l)" ]; then
    ok "$name"
  else
    fail "$name: the module got: $(tr '\n' ' ' < /tmp/host-lines) counters: $(counter to_serial)"
  fi
}

# The module echoes each line: candump sees every frame twice, once from
# cansend and once as the bridge read it back from the module's line.
bridge_from_module() {
  local device=$1 port=$2 name=$3 options=$4
  module $port --mode operation --on-line echo $options
  start_bridge $device || { fail "$name: the bridge did not start"; return; }
  start_candump
  for f in $(frames 1); do cansend vcan0 "$f"; sleep 0.05; done
  local want=$(($(frames 1 | wc -l) * 2))
  for i in $(seq 100); do [ "$(wc -l < /tmp/dump)" -ge $want ] && break; sleep 0.1; done
  sleep 0.2
  stop_candump
  stop_bridge
  frames 1 | sed 'p' > /tmp/expected
  cut -d' ' -f3 /tmp/dump > /tmp/got
  if cmp -s /tmp/expected /tmp/got && [ "$(counter to_bus)" = "$(frames 1 | wc -l)" ]; then
    ok "$name"
  else
    fail "$name: candump saw: $(tr '\n' ' ' < /tmp/got) counters: $(grep to_serial= /tmp/bridge.err | tail -1)"
  fi
}

