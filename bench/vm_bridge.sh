#!/usr/bin/env bash
# The SocketCAN bridge's throughput and CPU in the VM rig (tests/vm): frames
# per second each way at 115200 and 921600 bit/s, loss within the line's
# capacity. Figures are measured under emulation (QEMU), not on hardware.
#   bench/vm_bridge.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
exec bash "$here/tests/vm/run.sh" "${1:-$here/build}" --run bench_bridge
