#!/usr/bin/env bash
# The Windows build: cross-compiles the engine, its tests and filefg.exe with MinGW-w64,
# runs the tests under wine, then splits books with filefg.exe under wine and with the
# Linux build and checks that both write the same trees, byte for byte and name for name.
# Last, packs filefg-<version>-win64.zip. Books: the bundled sample, and the books of the
# corpus folder when it exists: FILEFG_CORPUS, or else shared/corpus beside the project's
# folder (where CI lays it). Build trees are reused; FILEFG_JOBS sets the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
source tools/lib.sh
# Wine turns arguments and file names into UTF-16 and back through the locale: UTF-8 it is.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=$(command -v wine)

configure windows
cmake --build --preset windows -j"$jobs"
# The first start of wine makes its prefix; done once here, not by every test at the same time.
[ -d "$WINEPREFIX/drive_c" ] || "$wine" cmd /c exit >/dev/null 2>&1 || true
ctest --preset windows -j"$jobs"

# The Linux side of the comparison.
configure dev
cmake --build --preset dev -j"$jobs" --target filefg

work=build-windows/compare
rm -rf "$work"
mkdir -p "$work"
# name, book, then the marks as options
cases=("sample|samples/qinghe-shanji.txt|")
corpus=${FILEFG_CORPUS:-$PWD/../shared/corpus}
if [ -d "$corpus" ]; then
  cases+=(
    "三国演义|$corpus/sanguo-gbk.txt|--mark1=第??十回|--mark2=第%回|--mark3="
    "红楼梦|$corpus/hongloumeng-utf8.txt|--mark1=第%回|--mark2=|--mark3=|--no-number"
    "les-miserables|$corpus/gutenberg-les-miserables.txt|--mark1=VOLUME %|--mark2=BOOK %|--mark3="
  )
fi
status=0
for c in "${cases[@]}"; do
  IFS='|' read -r -a f <<<"$c"
  name=${f[0]} book=${f[1]} opts=("${f[@]:2}")
  for side in linux windows; do
    mkdir -p "$work/$side"
    cp "$book" "$work/$side/$name.txt"
  done
  build/bin/filefg -q "${opts[@]}" "$work/linux/$name.txt"
  # Twice on Windows: the second run replaces the first one's tree (a stray file in it goes).
  (cd "$work/windows" && "$wine" ../../bin/filefg.exe -q "${opts[@]}" "$name.txt")
  echo stray >"$work/windows/${name}分割数据/stray.txt"
  (cd "$work/windows" && "$wine" ../../bin/filefg.exe -q "${opts[@]}" "$name.txt")
  if diff -r "$work/linux/${name}分割数据" "$work/windows/${name}分割数据" >/dev/null &&
    [ "$(ls "$work/windows")" = "$(ls "$work/linux")" ]; then
    out="$work/windows/${name}分割数据"
    echo "windows: $name: same tree ($(find "$out" -type f | wc -l) files, $(find "$out" -mindepth 1 -type d | wc -l) folders)"
  else
    echo "windows: $name: the trees differ:"
    diff -rq "$work/linux/${name}分割数据" "$work/windows/${name}分割数据" | head -20 || true
    status=1
  fi
done
[ $status -eq 0 ] || exit $status

(cd build-windows && cpack -G ZIP >/dev/null)
ls build-windows/filefg-*-win64.zip
