#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it as installed
# files: lintian without errors, the desktop entries, the AppStream
# metadata, and every manual page rendering without warnings.
#   scripts/check-package.sh [package.deb]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

for tool in lintian desktop-file-validate appstreamcli man dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "check-package: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

deb=${1:-$("$here/scripts/package.sh" | tail -n1)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

echo "== lintian $(basename "$deb")"
lintian --fail-on error --display-info --pedantic "$deb" >"$work/lintian" 2>&1 || fail "lintian reports errors"
grep -v '^running with root privileges' "$work/lintian" || true

echo "== desktop-file-validate"
for f in "$work"/root/usr/share/applications/*.desktop; do
  desktop-file-validate "$f" || fail "$(basename "$f")"
done

echo "== appstreamcli validate --no-net"
for f in "$work"/root/usr/share/metainfo/*.metainfo.xml; do
  appstreamcli validate --no-net "$f" || fail "$(basename "$f")"
done

echo "== manual pages"
for page in "$work"/root/usr/share/man/man1/*.1.gz; do
  name=$(basename "$page")
  man -l "$page" >/dev/null 2>&1 || { fail "$name does not render"; continue; }
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name: $warnings"
  echo "$name: renders"
done
# Every program in the package has its page.
for program in "$work"/root/usr/bin/*; do
  [ -f "$work/root/usr/share/man/man1/$(basename "$program").1.gz" ] || fail "no manual page for $(basename "$program")"
done

[ "$failed" -eq 0 ] && echo "check-package: all checks passed"
exit "$failed"
