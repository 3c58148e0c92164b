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
