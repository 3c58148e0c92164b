#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and packs them:
#   build-win/package/veltaro-<version>-win64-setup.exe  the setup file (NSIS)
#   build-win/package/veltaro-<version>-win64.zip        the same files, portable
# and prints both paths. The files are build-win/dist (the programs and the
# DLLs and plugins they load, the licence) and the manual pages as text.
#   scripts/package-windows.sh [--no-build]   (--no-build: pack build-win/dist as it is)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$here/build-win
out=$build/package

usage() { sed -n '2,7s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }
build_first=1
for arg in "$@"; do
  case $arg in
    --no-build) build_first=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "package-windows.sh: unknown option $arg" >&2; usage >&2; exit 2 ;;
  esac
done

"$here/scripts/install-packages.sh" nsis zip groff-base
((build_first)) && "$here/scripts/build-windows.sh"
[ -f "$build/dist/veltaro.exe" ] || { echo "package-windows: no $build/dist; run scripts/build-windows.sh" >&2; exit 1; }

version=$(sed -n 's/^!define VERSION "\(.*\)"$/\1/p' "$out/version.nsh")
[ -n "$version" ] || { echo "package-windows: no version in $out/version.nsh" >&2; exit 1; }
name=veltaro-$version-win64
stage=$out/$name

# The manual pages of the three programs as plain text (CR LF, for any
# Windows editor); the simulator's is left out, as the simulator is.
stage_files() {
  rm -rf "$stage"
  cp -a "$build/dist" "$stage"
  mkdir "$stage/manual"
  local page
  for page in veltaro veltaro-single veltaro-cli; do
    groff -man -Tutf8 -rHY=0 -P-cbou -ww "$here/docs/man/$page.1" |
      sed 's/$/\r/' >"$stage/manual/$page.txt"
  done
}

# The NSIS macros InstallFiles and RemoveFiles, listing each staged file, so
# that the uninstaller removes exactly what the installer wrote.
write_file_lists() {
  local nsh=$1 dir file
  local -a dirs files
  mapfile -t dirs < <(cd "$stage" && find . -mindepth 1 -type d -printf '%P\n' | sort)
  mapfile -t files < <(cd "$stage" && find . -type f -printf '%P\n' | sort)
  {
    echo '!macro InstallFiles'
    for dir in "" "${dirs[@]}"; do
      echo "  SetOutPath \"\$INSTDIR${dir:+\\${dir//\//\\}}\""
      for file in "${files[@]}"; do
        [ "$(dirname "$file")" = "${dir:-.}" ] && echo "  File \"$stage/$file\""
      done
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    for file in "${files[@]}"; do
      echo "  Delete \"\$INSTDIR\\${file//\//\\}\""
    done
    for ((i = ${#dirs[@]} - 1; i >= 0; i--)); do
      echo "  RMDir \"\$INSTDIR\\${dirs[i]//\//\\}\""
    done
    echo '!macroend'
  } >"$nsh"
}

stage_files
write_file_lists "$out/files.nsh"

setup=$out/$name-setup.exe
zip=$out/$name.zip
rm -f "$setup" "$zip"
makensis -V2 -WX -DVERSION_NSH="$out/version.nsh" -DFILES_NSH="$out/files.nsh" \
  -DOUTFILE="$setup" -DICON="$here/packaging/icons/veltaro.ico" \
  "$here/packaging/windows/veltaro.nsi"
(cd "$out" && zip -q -r -X "$zip" "$name")
echo "$setup"
echo "$zip"
