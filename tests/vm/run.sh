#!/usr/bin/env bash
# Boots Debian's own kernel under QEMU with a busybox initramfs built here
# from installed packages and the project's binaries, wires the guest's
# serial ports (8250 and an emulated USB FTDI adapter) to simulators on host
# pseudo-terminals and runs the guest-side checks. One "ok NAME" or
# "FAIL NAME: why" line per check; exit status 0 only when all pass, 77
# when the packages below are missing.
#   tests/vm/run.sh [BUILD_DIR] [--only PATTERN] [--run SCRIPT] [--keep]
# --run picks another guest script from tests/vm/guest (the benchmark's).
# Packages: linux-image-amd64 busybox-static can-utils qemu-system-x86 cpio.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/initramfs.sh"

build=$(cd "$here/../.." && pwd)/build
only=""
run=checks
keep=0
while (($#)); do
  case $1 in
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --run) run=$2; shift 2 ;;
    -h|--help) sed -n '2,10s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "vm: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) build=$(cd "$1" && pwd); shift ;;
  esac
done

work=$(mktemp -d /tmp/veltaro-vm.XXXXXX)
cleanup() { ((keep)) && echo "vm: kept $work" >&2 || rm -rf "$work"; }
trap cleanup EXIT

vm_require_packages
vm_build_initramfs "$work/root" "$build/tests/vm/guest_serial_check" "$build/src/cli/veltaro-cli"
install -m 755 "$here"/guest/*.sh "$work/root/checks/"
install -m 644 "$here"/guest/*.txt "$work/root/checks/"
vm_pack "$work/root" "$work/initramfs.cpio"

python3 "$here/host.py" --kernel "$(vm_kernel)" --initrd "$work/initramfs.cpio" \
  --sim "$build/tools/sim/veltaro-sim" --work "$work" --only "$only" --run "$run"
