#!/usr/bin/env bash
# Formats the project's C++ files with the repository's .clang-format, in place; with --check
# it changes nothing and lists the files clang-format would change (exit 1 when there are any),
# as CI runs it.
#   tools/format.sh [--check] [FILE...]     (default: every tracked .cpp, .hpp and .h file)
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
if [ "${1:-}" = --check ]; then
  check=1
  shift
fi
command -v clang-format >/dev/null || tools/deps.sh
source tools/lib.sh

files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files '*.cpp' '*.hpp' '*.h')
  else
    mapfile -t files < <(find . -path './build*' -prune -o -type f \
      \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
  fi
fi
[ ${#files[@]} -gt 0 ] || { echo "format: no C++ files"; exit 1; }

if [ $check -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P "$jobs" clang-format -i --style=file
  echo "format: ${#files[@]} files formatted"
  exit 0
fi

# clang-format names a file that would change in "FILE:LINE:COL: error: ..." lines.
mapfile -t changed < <(clang-format --dry-run --Werror --style=file "${files[@]}" 2>&1 |
  sed -nE 's/^(.+):[0-9]+:[0-9]+: error: .*/\1/p' | sort -u)
if [ ${#changed[@]} -gt 0 ]; then
  printf '  %s\n' "${changed[@]}"
  echo "format: ${#changed[@]} of ${#files[@]} files are not formatted (run tools/format.sh)"
  exit 1
fi
echo "format: ${#files[@]} files formatted as .clang-format says"
