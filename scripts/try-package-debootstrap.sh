#!/usr/bin/env bash
# Installs the package into a fresh Debian 12 root made with debootstrap, as
# apt installs it on a new machine, then runs there: veltaro --version and
# veltaro-single --version (no display), the simulator, and a line written
# to the simulator's device. Needs root and the network (a Debian mirror).
#   scripts/try-package-debootstrap.sh [package.deb]
# MIRROR overrides the mirror; KEEP_ROOT=1 keeps the root for a look inside.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "try-package: run as root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "try-package: install debootstrap" >&2; exit 1; }

deb=${1:-$("$here/scripts/package.sh" | tail -n1)}
mirror=${MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /var/tmp/veltaro-bookworm.XXXXXX)
cleanup() {
  if [ -n "${sim:-}" ]; then kill "$sim" 2>/dev/null || true; fi
  # A process that is still leaving can hold a mount for a moment: detach
  # it then (lazily) rather than leave it behind.
  umount -R "$root/dev" 2>/dev/null || umount -R -l "$root/dev" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || umount -l "$root/proc" 2>/dev/null || true
  if grep -q " $root/" /proc/mounts; then echo "try-package: $root is still mounted; not removed" >&2; return; fi
  if [ -n "${KEEP_ROOT:-}" ]; then echo "root kept in $root"; return; fi
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT

echo "== debootstrap bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
  { tail -20 "$root.log"; exit 1; }
rm -f "$root.log"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --make-rslave "$root/dev"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "/tmp/$(basename "$deb")" >/dev/null
in_root dpkg -s veltaro | grep -E '^(Status|Version|Depends):'

echo "== programs"
in_root veltaro --version
in_root veltaro-single --version
in_root man -w veltaro 2>/dev/null || echo "(man-db is not in the minimal root; the page is $(in_root dpkg -L veltaro | grep -m1 'man1/veltaro.1.gz'))"

echo "== simulator"
log=$root/tmp/sim.log
# chroot execs env, which execs the simulator: $! is the simulator itself.
chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin veltaro-sim >"$log" 2>&1 &
sim=$!
for _ in $(seq 100); do grep -q '^export VELTARO_COM1=' "$log" && break; sleep 0.1; done
cat "$log"
device=$(sed -n 's/^export VELTARO_COM1=//p' "$log")
[ -n "$device" ] || { kill "$sim"; echo "FAIL: the simulator printed no device" >&2; exit 1; }
in_root sh -c "printf 'hello\r' > '$device'"
for _ in $(seq 50); do grep -q '<- hello' "$log" && break; sleep 0.1; done
kill "$sim"; wait "$sim" 2>/dev/null || true
grep '<- hello' "$log" || { echo "FAIL: the simulator did not log the line written to $device" >&2; exit 1; }
echo "try-package: installed and ran in a fresh Debian 12 root"
