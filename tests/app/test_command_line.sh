#!/usr/bin/env bash
# --help and --version answer and exit 0 without a display; an unknown option
# or argument prints the usage on stderr and exits 2.
set -uo pipefail
multi=$1 single=$2 version=$3
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect PROGRAM STATUS STDOUT-PATTERN STDERR-PATTERN ARGS...
# An empty pattern means the stream must be empty.
expect() {
  local program=$1 status=$2 out_pattern=$3 err_pattern=$4; shift 4
  local got=0
  "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || got=$?
  local what
  what="$(basename "$program") $*"
  if [ "$got" -ne "$status" ]; then
    echo "FAIL: $what: status $got, expected $status"; cat "$work/err"; failures=$((failures + 1)); return
  fi
  check_stream "$what" stdout "$work/out" "$out_pattern"
  check_stream "$what" stderr "$work/err" "$err_pattern"
  echo "ok: $what -> $status"
}

check_stream() {
  local what=$1 name=$2 file=$3 pattern=$4
  if [ -z "$pattern" ]; then
    [ -s "$file" ] && { echo "FAIL: $what: $name not empty:"; cat "$file"; failures=$((failures + 1)); }
  elif ! grep -qE -- "$pattern" "$file"; then
    echo "FAIL: $what: $name lacks /$pattern/:"; cat "$file"; failures=$((failures + 1))
  fi
  return 0
}

for program in "$multi" "$single"; do
  name=$(basename "$program")
  usage="^Usage: $name \\[--help \\| --version\\]"
  expect "$program" 0 "$usage" "" --help
  expect "$program" 0 "$usage" "" -h
  expect "$program" 0 "^$name $version \\(" "" --version
  expect "$program" 0 "^$name $version \\(" "" -V
  # The toolkit's own options may come first.
  expect "$program" 0 "^$name $version" "" -platform offscreen --version
  expect "$program" 0 "^$name $version" "" --style=Fusion --version
  expect "$program" 2 "" "unknown option '--bogus'" --bogus
  expect "$program" 2 "" "$usage" --bogus
  expect "$program" 2 "" "unknown option '-x'" -x --help
  expect "$program" 2 "" "unexpected argument 'file.txt'" file.txt
  expect "$program" 2 "" "option '-platform' needs a value" -platform
done
# Each edition names itself.
expect "$multi" 0 "\\(Veltaro 3\\.00\\)" "" --version
expect "$single" 0 "\\(R-2416 Utility 2\\.06\\)" "" --version
expect "$single" 0 "^R-2416 Utility: " "" --help

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
