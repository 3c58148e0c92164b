#!/usr/bin/env bash
# Runs the Windows veltaro-cli.exe under Wine the way the veltaro-cli tests
# run veltaro-cli (tests/cli, VELTARO_CLI_COMMAND): a pseudo-terminal given
# to --port becomes a COM port of its own (/dev/pts/N is COM(100+N)), and
# other absolute paths become Wine's Z: paths.
# Environment: VELTARO_WINE_EXE (veltaro-cli.exe), WINEPREFIX (a prefix
# made by tests/wine/prefix.sh, its wineserver running), WINEPATH (the DLLs).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/wine-env.sh"

windows_path() { # /tmp/x/y -> Z:\tmp\x\y
  local p=${1//\//\\}
  echo "Z:$p"
}

port_name() { # a pseudo-terminal gets a COM number; anything else a Z: path
  local device=$1
  if [[ $device =~ ^/dev/pts/([0-9]+)$ ]]; then
    local n=$((100 + BASH_REMATCH[1]))
    wine_map_com "$n" "$device"
    echo "COM$n"
  elif [[ $device == /* ]]; then
    windows_path "$device"
  else
    echo "$device"
  fi
}

args=()
port_next=0
for arg in "$@"; do
  if ((port_next)); then
    args+=("$(port_name "$arg")")
    port_next=0
  elif [[ $arg == --port ]]; then
    args+=("$arg")
    port_next=1
  elif [[ $arg == --port=* ]]; then
    args+=("--port=$(port_name "${arg#--port=}")")
  elif [[ $arg == --*=/* ]]; then
    args+=("${arg%%=*}=$(windows_path "${arg#*=}")")
  elif [[ $arg == /* ]]; then
    args+=("$(windows_path "$arg")")
  else
    args+=("$arg")
  fi
done
# Messages name the paths and ports as the test gave them: Z:\x\y is /x/y
# again and COM(100+N) /dev/pts/N. stderr goes through the filter, line by
# line as it comes; stdout too for provision and verify, whose results name
# the ports (every other command's stdout stays byte for byte). The pipeline
# ends only when the filter has written everything.
as_given() {
  perl -pe 'BEGIN { $| = 1 } s{Z:((?:\\[^\\\s"]+)+)}{$1 =~ tr#\\#/#r}ge; s{(?:\\\\\.\\)?\bCOM1(\d\d)\b}{"/dev/pts/" . ($1 + 0)}ge'
}
command=
for arg in "${args[@]}"; do [[ $arg == -* ]] || { command=$arg; break; }; done
wine_use_prefix_display
if [[ $command == provision || $command == verify ]]; then
  "$WINE" "$VELTARO_WINE_EXE" "${args[@]}" 2> >(as_given >&2) | as_given
  status=${PIPESTATUS[0]}
  wait # for the stderr filter
  exit "$status"
fi
exec 3>&1
"$WINE" "$VELTARO_WINE_EXE" "${args[@]}" 2>&1 1>&3 3>&- | as_given >&2
exit "${PIPESTATUS[0]}"
