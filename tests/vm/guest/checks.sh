#!/bin/sh
. /checks/lib.sh
for i in $(seq 50); do [ -e /dev/ttyUSB0 ] && break; sleep 0.1; done
ls -l /dev/ttyS1 /dev/ttyUSB0 2>&1
dmesg | grep -i -E "usb|ftdi|xhci" | tail -20
host unplug u0
sleep 1
ls -l /dev/ttyUSB0 2>&1
host plug u0
for i in $(seq 50); do [ -e /dev/ttyUSB0 ] && break; sleep 0.1; done
ls -l /dev/ttyUSB0 2>&1
host sim u0 --mode config
for i in $(seq 50); do [ -e /dev/ttyUSB0 ] && break; sleep 0.1; done
ls -l /dev/ttyUSB0 2>&1
stty -F /dev/ttyUSB0 raw -echo 921600
(echo -n '#A'; printf '\r') > /dev/ttyUSB0; sleep 0.3
host received u0; cat /tmp/host-lines
