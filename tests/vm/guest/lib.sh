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
