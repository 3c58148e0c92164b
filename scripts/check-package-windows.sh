#!/usr/bin/env bash
# Checks the Windows packages (scripts/package-windows.sh builds them):
#  - the zip holds every DLL the programs and Qt's plugins import, followed
#    recursively (x86_64-w64-mingw32-objdump -p), and no other DLL; Windows'
#    own DLLs excepted;
#  - in a fresh Wine prefix, for each install mode (/CurrentUser in the
#    default folder, /AllUsers with /D=): the setup file installs silently
#    the zip's files, the Start-menu shortcuts and the Apps & features entry;
#    the installed veltaro-cli.exe and veltaro.exe answer --version, and
#    veltaro-cli.exe reads the simulator's settings on a COM port, with only
#    the installed folder (WINEPATH unset); the registered quiet uninstall
#    command removes every installed file, the shortcuts and the entry.
#   scripts/check-package-windows.sh [setup.exe zip]
# Needs the Linux build's simulator (scripts/setup.sh; VELTARO_BUILD names
# another build folder than build/).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$here/scripts/wine-env.sh"
source "$here/scripts/sim-device.sh"
sim=${VELTARO_BUILD:-$here/build}/tools/sim/veltaro-sim
uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltaro'

if (($# == 2)); then
  setup=$1 zip=$2
elif (($# == 0)); then
  version=$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$here/build-win/package/version.nsh" 2>/dev/null || true)
  setup=$here/build-win/package/veltaro-$version-win64-setup.exe
  zip=$here/build-win/package/veltaro-$version-win64.zip
else
  sed -n '2,16s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2; exit 2
fi
"$here/scripts/install-packages.sh" wine64 fonts-wine unzip python3 binutils-mingw-w64-x86-64
for f in "$setup" "$zip"; do
  [ -f "$f" ] || { echo "check-package-windows: no $f (scripts/package-windows.sh builds it)" >&2; exit 1; }
done
for tool in x86_64-w64-mingw32-objdump unzip "$WINE" "$sim"; do
  command -v "$tool" >/dev/null ||
    { echo "check-package-windows: $tool is missing (scripts/build-windows.sh, scripts/setup.sh)" >&2; exit 1; }
done

work=$(mktemp -d -t veltaro-winpkg.XXXXXX)
sim_pid=
cleanup() {
  [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wine_stop
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# ---- the zip's DLLs -------------------------------------------------------

# DLLs that Windows itself provides (lower case); api-ms-win-* too.
declare -A system_dll=()
for dll in advapi32 authz comdlg32 d3d9 d3d11 dwmapi dwrite dxgi gdi32 imm32 kernel32 mpr \
           msvcrt netapi32 ole32 oleaut32 setupapi shcore shell32 shlwapi user32 userenv \
           uxtheme version winmm ws2_32 wtsapi32; do
  system_dll[$dll.dll]=1
done
is_system_dll() { [[ $1 == api-ms-win-* || -n ${system_dll[$1]:-} ]]; }

imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'; }

check_zip_dlls() {
  echo "== the zip's DLLs: $(basename "$zip")"
  local failed_before=$failed
  unzip -q "$zip" -d "$work/zip"
  local root
  root=$(find "$work/zip" -mindepth 1 -maxdepth 1 -type d)
  # The programs, and the plugins Qt loads by name at run time, are the roots;
  # every other DLL must be imported by one of them, directly or not.
  local -a queue
  mapfile -t queue < <(cd "$root" && find . -maxdepth 1 -name '*.exe' -printf '%P\n'; \
                       find . -mindepth 2 -name '*.dll' -printf '%P\n')
  local -A reached=() shipped=()
  local f dll
  while IFS= read -r f; do shipped[${f,,}]=$f; done < <(cd "$root" && find . -maxdepth 1 -iname '*.dll' -printf '%P\n')
  while ((${#queue[@]})); do
    f=${queue[0]}; queue=("${queue[@]:1}")
    for dll in $(imports "$root/$f"); do
      if [ -n "${shipped[$dll]:-}" ]; then
        [ -n "${reached[$dll]:-}" ] || { reached[$dll]=1; queue+=("${shipped[$dll]}"); }
      elif ! is_system_dll "$dll"; then
        fail "$dll is missing from the zip (imported by $f)"
      fi
    done
  done
  for dll in "${!shipped[@]}"; do
    [ -n "${reached[$dll]:-}" ] || fail "${shipped[$dll]} is in the zip but nothing imports it"
  done
  # Nothing but the programs' own DLLs, and the plugins, anywhere else.
  while IFS= read -r f; do
    case $f in platforms/qwindows.dll|styles/qwindowsvistastyle.dll) ;; *) fail "$f is in the zip but no program loads it" ;; esac
  done < <(cd "$root" && find . -mindepth 2 -iname '*.dll' -printf '%P\n')
  (cd "$root" && find . -type f -printf '%P\n' | sort) >"$work/zip-files"
  ((failed == failed_before)) && ok "$(wc -l <"$work/zip-files") files; ${#reached[@]} DLLs, each imported, none missing"
  return 0
}

# ---- installing under Wine ------------------------------------------------

# reg_value NAME: a value of the uninstall entry in HIVE ($hive), or nothing.
reg_value() {
  "$WINE" reg query "$hive\\$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}

unix_path() { "$WINE" winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { "$WINE" cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }

start_sim() {
  "$sim" >"$work/sim.log" 2>&1 &
  sim_pid=$!
  sim_wait_device "$work/sim.log" "$sim_pid"
  SIM_PTY=${SIM_DEVICE#*=}
}

# lnk_working_dir FILE.lnk: the "Start in" folder of a shell link.
lnk_working_dir() {
  python3 - "$1" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
flags = struct.unpack_from("<I", data, 0x14)[0]
pos = 0x4C
if flags & 0x01:                     # HasLinkTargetIDList
    pos += 2 + struct.unpack_from("<H", data, pos)[0]
if flags & 0x02:                     # HasLinkInfo
    pos += struct.unpack_from("<I", data, pos)[0]
unit = 2 if flags & 0x80 else 1      # IsUnicode
for bit in (0x04, 0x08, 0x10):       # name, relative path, working dir
    if not flags & bit:
        continue
    count = struct.unpack_from("<H", data, pos)[0]
    text = data[pos + 2:pos + 2 + count * unit]
    pos += 2 + count * unit
    if bit == 0x10:
        print(text.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0"))
PY
}

stop_sim() { kill "$sim_pid" 2>/dev/null || true; wait "$sim_pid" 2>/dev/null || true; sim_pid=; }

# check_mode MODE HIVE START-MENU [/D=FOLDER]
check_mode() {
  local mode=$1 start_menu=$3
  hive=$2
  shift 3
  echo "== setup /S /$mode $*"
  wine_prefix_init "$WINEPREFIX"
  "$WINE" "$setup" /S "/$mode" "$@" || { fail "the setup file failed (status $?)"; return; }

  local name value folder dir
  for name in DisplayName DisplayVersion Publisher DisplayIcon EstimatedSize UninstallString QuietUninstallString InstallLocation; do
    value=$(reg_value "$name")
    [ -n "$value" ] || fail "the uninstall entry in $hive has no $name"
  done
  [ "$(reg_value Publisher)" = "The Veltaro developers" ] || fail "Publisher is '$(reg_value Publisher)'"
  [ "$(reg_value DisplayVersion)" = "$version" ] || fail "DisplayVersion is '$(reg_value DisplayVersion)', not $version"
  folder=$(reg_value InstallLocation)
  dir=$(unix_path "$folder")
  [ -d "$dir" ] || { fail "no installed folder $folder"; return; }
  ok "installed in $folder; Apps & features: $(reg_value DisplayName) $(reg_value DisplayVersion), $(($(reg_value EstimatedSize))) KB"

  (cd "$dir" && find . -type f -printf '%P\n' | sort) >"$work/installed"
  (cat "$work/zip-files"; echo Uninstall.exe) | sort >"$work/expected"
  diff "$work/expected" "$work/installed" >"$work/diff" ||
    fail "installed files differ from the zip's (< zip only, > installed only): $(grep '^[<>]' "$work/diff" | tr '\n' ' ')"

  # The shortcuts start the programs in the user's Documents (Receive.txt
  # goes there); for all users through %USERPROFILE%, each user's own.
  local menu lnk start_in documents
  menu=$(unix_path "$start_menu")
  documents="$(win_env USERPROFILE)\\Documents"
  for lnk in Veltaro.lnk "R-2416 Utility.lnk"; do
    [ -f "$menu/$lnk" ] || { fail "no Start-menu shortcut $start_menu\\$lnk"; continue; }
    start_in=$(lnk_working_dir "$menu/$lnk")
    [ "${start_in/\%USERPROFILE\%/$(win_env USERPROFILE)}" = "$documents" ] ||
      fail "$lnk starts in '$start_in', not the user's Documents ($documents)"
  done
  ok "Start-menu shortcuts start in $start_in"

  # The installed programs alone: no WINEPATH, started from elsewhere.
  local out
  out=$(cd "$work" && env -u WINEPATH "$WINE" "$folder\\veltaro-cli.exe" --version 2>&1 | tr -d '\r') ||
    fail "veltaro-cli.exe --version: status $?: $out"
  [[ $out == "veltaro-cli "* ]] && ok "veltaro-cli.exe --version: $out" || fail "veltaro-cli.exe --version printed '$out'"
  out=$(cd "$work" && env -u WINEPATH -u DISPLAY "$WINE" "$folder\\veltaro.exe" --version 2>&1 | tr -d '\r') ||
    fail "veltaro.exe --version: status $?: $out"
  [[ $out == veltaro.exe* ]] && ok "veltaro.exe --version: $out" || fail "veltaro.exe --version printed '$out'"

  start_sim
  wine_map_com 1 "$SIM_PTY"
  out=$(cd "$work" && env -u WINEPATH "$WINE" "$folder\\veltaro-cli.exe" read --port COM1 --format json 2>&1 | tr -d '\r') ||
    fail "veltaro-cli.exe read --port COM1: status $?: $out"
  stop_sim
  # The simulator's default module: an R-2416 in configuration mode at 115200.
  if python3 -c 'import json, sys; s = json.load(sys.stdin)
sys.exit(not (s["module"]["model"] == "R-2416" and s["rs232"]["baud"] == 115200))' <<<"$out" 2>/dev/null; then
    ok "veltaro-cli.exe read --port COM1 --format json: the simulator's settings"
  else
    fail "veltaro-cli.exe read printed no settings: $out"
  fi

  # The registered quiet uninstall command. The uninstaller copies itself to
  # the temporary folder and returns at once; a server that is not kept
  # running ends with the last program, and -w waits for that.
  local quiet
  quiet=$(reg_value QuietUninstallString)
  wine_stop
  eval "set -- $(sed 's/\\/\\\\/g' <<<"$quiet")"
  "$WINE" "$@"
  "$WINESERVER" -w
  local left=()
  while IFS= read -r f; do [ -e "$dir/$f" ] && left+=("$f"); done <"$work/installed"
  ((${#left[@]} == 0)) || fail "the uninstaller left ${left[*]}"
  [ ! -e "$dir" ] || fail "the uninstaller left the folder $folder"
  for lnk in Veltaro.lnk "R-2416 Utility.lnk"; do
    [ ! -e "$menu/$lnk" ] || fail "the uninstaller left the shortcut $lnk"
  done
  wine_prefix_init "$WINEPREFIX"
  "$WINE" reg query "$hive\\$uninstall_key" >/dev/null 2>&1 && fail "the uninstaller left $hive\\$uninstall_key"
  ok "uninstalled: $(wc -l <"$work/installed") files, the shortcuts and the entry removed"
}

check_zip_dlls
version=$(basename "$zip" | sed -n 's/^veltaro-\(.*\)-win64\.zip$/\1/p')
export WINEPREFIX=$work/prefix
echo "== a fresh Wine prefix"
check_mode CurrentUser HKCU "$(win_env APPDATA)"'\Microsoft\Windows\Start Menu\Programs'
check_mode AllUsers HKLM 'C:\ProgramData\Microsoft\Windows\Start Menu\Programs' '/D=C:\Veltaro'

((failed == 0)) && echo "check-package-windows: all checks passed"
exit "$failed"
