#!/bin/sh
# The guest's checks; "veltaro.only=PATTERN" on the kernel command line runs
# only the groups whose name contains PATTERN.
. /checks/lib.sh
only=$(sed -n 's/.*veltaro\.only=\([^ ]*\).*/\1/p' /proc/cmdline)
wanted() { [ -z "$only" ] || case $1 in *$only*) true ;; *) false ;; esac; }

wait_for /dev/ttyUSB0 || echo "@@log no /dev/ttyUSB0 (ftdi_sio)"
wanted serial_8250 && guest_serial_check /dev/ttyS1 8250 s1
wanted serial_ftdi && guest_serial_check /dev/ttyUSB0 ftdi_sio u0
for group in /checks/bridge_*.sh; do
  [ -e "$group" ] && wanted "$(basename "$group" .sh)" && . "$group"
done
true
