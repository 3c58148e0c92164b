#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says.
#   scripts/check-format.sh [--lines]
#   --lines   also print how many lines the formatting would change in all
# Lists each file clang-format would change and exits 1 then; 0 when none
# would change. Formats nothing: `clang-format -i <file>` does that.
# CLANG_FORMAT names the program (default clang-format; the style is kept
# to what version 14 knows).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

usage() { sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"; }

count_lines=0
for arg in "$@"; do
  case $arg in
    --lines) count_lines=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "check-format.sh: unknown argument '$arg'" >&2; usage >&2; exit 2 ;;
  esac
done

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "check-format.sh: $clang_format not found (Debian: apt install clang-format)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
unformatted=()
changed_lines=0
for file in "${files[@]}"; do
  if ! "$clang_format" --dry-run -Werror --style=file "$file" >/dev/null 2>&1; then
    unformatted+=("$file")
    if ((count_lines)); then
      # Lines of the file that the formatted text replaces or drops.
      n=$("$clang_format" --style=file "$file" | diff --unchanged-line-format= \
            --old-line-format='-%l
' --new-line-format= "$file" - | wc -l || true)
      changed_lines=$((changed_lines + n))
    fi
  fi
done

if ((count_lines)); then
  echo "lines that formatting would change: $changed_lines"
fi
if ((${#unformatted[@]})); then
  echo "not formatted as .clang-format says (${#unformatted[@]} of ${#files[@]} files):"
  printf '  %s\n' "${unformatted[@]}"
  exit 1
fi
echo "all ${#files[@]} C++ files formatted"
