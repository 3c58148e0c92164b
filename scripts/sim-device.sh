# Sourced by scripts/run.sh and tests/e2e/lib.sh: waiting for a started
# simulator's device.

# sim_wait_device LOG PID : waits until the simulator PID has written its
# "export VELTARO_COM<n>=<device>" line to LOG, exports that variable and
# keeps the assignment in SIM_DEVICE ("VELTARO_COM1=/dev/pts/3").
# Shows the log and fails when the simulator ends first or takes over 10 s.
sim_wait_device() {
  local log=$1 pid=$2 line
  for _ in $(seq 200); do
    if line=$(grep -m1 '^export VELTARO_COM[0-9]*=' "$log"); then
      SIM_DEVICE=${line#export }
      export "$SIM_DEVICE"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  cat "$log" >&2
  echo "the simulator did not open its device" >&2
  return 1
}
