# Builds the guest's initramfs from installed Debian packages and the
# project's binaries. Sourced by tests/vm/run.sh and bench/vm_bridge.sh.

VM_PACKAGES=(linux-image-amd64 busybox-static can-utils qemu-system-x86 cpio)
# Kernel modules the guest loads, in this order (dependencies are added).
VM_MODULES=(can can-raw can-dev vcan usb-common usbcore xhci-hcd xhci-pci usbserial ftdi_sio)

vm_require_packages() {
  local missing=()
  for p in "${VM_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "vm: missing Debian packages: ${missing[*]} (scripts/setup.sh installs them)" >&2
    exit 77
  fi
}

# The newest installed kernel that has modules.
vm_kernel_version() {
  local v
  for v in $(ls /lib/modules | sort -V -r); do
    [ -f "/boot/vmlinuz-$v" ] && [ -f "/lib/modules/$v/modules.dep" ] && { echo "$v"; return; }
  done
  echo "vm: no kernel with modules under /boot and /lib/modules" >&2
  exit 1
}

vm_kernel() { echo "/boot/vmlinuz-$(vm_kernel_version)"; }

# Module files for VM_MODULES with their dependencies, dependencies first.
vm_module_files() {
  local dir=/lib/modules/$(vm_kernel_version) name file deps
  declare -A seen=()
  for name in "${VM_MODULES[@]}"; do
    file=$(grep -E "(^|/)${name//-/[-_]}\.ko(\.[a-z]+)?:" "$dir/modules.dep" | head -1 | cut -d: -f1)
    [ -n "$file" ] || { echo "vm: kernel module $name not found" >&2; exit 1; }
    deps=$(grep -E "^$file:" "$dir/modules.dep" | cut -d: -f2)
    for f in $(echo $deps | tr ' ' '\n' | tac) "$file"; do
      [ -n "${seen[$f]:-}" ] && continue
      seen[$f]=1
      echo "$f"
    done
  done
}

# Copies a program and every shared library it needs (ldd) into the tree.
vm_copy_with_libraries() {
  local root=$1 program=$2 dest=$3 lib
  install -D -m 755 "$program" "$root$dest"
  for lib in $(ldd "$program" | grep -oE '/[^ ]+'); do
    [ -e "$root$lib" ] || install -D -m 755 "$(readlink -f "$lib")" "$root$lib"
  done
}

# vm_build_initramfs ROOT PROGRAM... : a busybox system with the CAN and
# USB serial modules, can-utils and the given programs (missing ones skipped).
vm_build_initramfs() {
  local root=$1 program dir=/lib/modules/$(vm_kernel_version) f
  shift
  rm -rf "$root"
  mkdir -p "$root"/{bin,sbin,proc,sys,dev,tmp,checks,modules}
  install -m 755 /bin/busybox "$root/bin/busybox"
  for f in $(vm_module_files); do
    install -m 644 "$dir/$f" "$root/modules/"
    basename "$f" >> "$root/modules/order"
  done
  for program in /usr/bin/cansend /usr/bin/candump /usr/bin/cangen; do
    vm_copy_with_libraries "$root" "$program" "/bin/$(basename "$program")"
  done
  for program in "$@"; do
    [ -x "$program" ] && vm_copy_with_libraries "$root" "$program" "/bin/$(basename "$program")"
  done
  install -m 755 "$(dirname "${BASH_SOURCE[0]}")/guest/init" "$root/init"
}

vm_pack() {
  (cd "$1" && find . | cpio -o -H newc --quiet) > "$2"
}
