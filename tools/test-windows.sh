#!/usr/bin/env bash
# The Windows build: cross-compiles the engine, its tests and filefg.exe with MinGW-w64,
# checks that filefg.exe imports DLLs of Windows itself only (no MinGW runtime to ship),
# runs the tests under wine and packs filefg-<version>-win64.zip; then splits books with
# filefg.exe under wine and with the Linux build, the same steps on both, and checks that
# both leave the same folders, byte for byte and name for name.
#
# Books: the bundled sample, and every book of the corpus folder when it exists
# (FILEFG_CORPUS, or else shared/corpus beside the project's folder, where CI lays it):
# the books named below with the marks their headings want, every other with --auto.
# Each book is split, a file and a folder of the user's are put into its output folder, and
# it is split again: the second run carries them into its new tree (the manifest tells them
# from its own pieces). The sample is split once more from a tree without a manifest, as an
# older version left it: its .txt files go, its other files stay. Both systems must agree at
# every step, exit status included. Build trees are reused; FILEFG_JOBS sets the build jobs
# and how many books are split at once.
# The window, filefg-gui.exe, is tried by tools/test-windows-gui.sh (phase gui): started on a
# book under wine on a virtual X screen, Return pressed, its tree against the Linux one.
#   tools/test-windows.sh [build|compare|gui]  (default all three: build makes and tests
#                                               filefg.exe and the ZIP, compare the Linux
#                                               filefg and the trees, gui the window)
set -euo pipefail
phase=${1:-all}
case $phase in
  all | build | compare) ;;
  gui) exec "$(dirname "$0")/test-windows-gui.sh" ;;
  *) echo "usage: tools/test-windows.sh [build|compare|gui]" >&2; exit 2 ;;
esac
cd "$(dirname "$0")/.."
tools/deps.sh
source tools/lib.sh
# Wine turns arguments and file names into UTF-16 and back through the locale: UTF-8 it is.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=$(command -v wine)
export wine

if [ "$phase" != compare ]; then
  configure windows
  cmake --build --preset windows -j"$jobs"

  # filefg.exe is copied alone onto a Windows machine (the ZIP holds nothing else), so every
  # DLL it names must be one of Windows' own: the C++ runtime, libgcc and winpthreads are
  # linked in statically.
  objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump)
  dlls=$("$objdump" -p build-windows/bin/filefg.exe | sed -n 's/^[[:space:]]*DLL Name: //p')
  [ -n "$dlls" ] || { echo "windows: objdump lists no DLL that filefg.exe imports" >&2; exit 1; }
  foreign=$(echo "$dlls" | grep -viE '^(kernel32|user32|shell32|advapi32|gdi32|ole32|oleaut32|shlwapi|comdlg32|comctl32|shcore|bcrypt|ws2_32|ntdll|version|msvcrt|ucrtbase)\.dll$|^api-ms-win-[a-z0-9-]+\.dll$' || true)
  if [ -n "$foreign" ]; then
    echo "windows: filefg.exe imports DLLs that are not Windows' own:" $foreign >&2
    exit 1
  fi
  echo "windows: filefg.exe imports only Windows' DLLs:" $dlls

  # The first start of wine makes its prefix; done once here, not by every test at the same
  # time.
  [ -d "$WINEPREFIX/drive_c" ] || "$wine" cmd /c exit >/dev/null 2>&1 || true
  ctest --preset windows -j"$jobs"
  (cd build-windows && cpack -G ZIP >/dev/null)
  ls build-windows/filefg-*-win64.zip
fi
[ "$phase" != build ] || exit 0

# The Linux side of the comparison.
[ -x build-windows/bin/filefg.exe ] || { echo "windows: no filefg.exe: run the build phase first" >&2; exit 1; }
configure dev
cmake --build --preset dev -j"$jobs" --target filefg

work=build-windows/compare
rm -rf "$work"
mkdir -p "$work"

# The marks of the books that are not split with --auto (the marks filefg suggests):
# those it finds no headings in, and a few that try other marks. File name, then the options.
declare -A marks=(
  [sanguo-gbk.txt]="--mark1=第??十回|--mark2=第%回|--mark3="
  [hongloumeng-utf8.txt]="--mark1=第%回|--mark2=|--mark3=|--no-number"
  [gutenberg-les-miserables.txt]="--mark1=VOLUME %|--mark2=BOOK %|--mark3="
  [gutenberg-war-and-peace.txt]="--mark1=BOOK %|--mark2=CHAPTER %|--mark3="
  [law-xingsujieshi-utf8.md]="--mark1=## 第%章|--mark2=### 第%节|--mark3="
  [luotuoxiangzi-gb18030.txt]="--mark1=《%》|--mark2=作者%|--mark3=汉字数字//"
  [qiushu-utf8.txt]="--mark1=《訄书》|--mark2=目录|--mark3=汉字数字//"
)
books=("$PWD/samples/qinghe-shanji.txt")
corpus=${FILEFG_CORPUS:-$PWD/../shared/corpus}
if [ -d "$corpus" ]; then
  for book in "$corpus"/*; do
    [ -f "$book" ] && [ "$(basename "$book")" != README.md ] && books+=("$(readlink -f "$book")")
  done
else
  echo "windows: no corpus at $corpus: the sample alone is compared"
fi

# compare_book BOOK OPTIONS: the steps on both systems, then the comparison; prints one line,
# and the differences when there are any. Runs in a folder of its own under $work.
compare_book() {
  local book=$1 opts=() file name dir side rc out fail=""
  IFS='|' read -r -a opts <<<"$2"
  file=$(basename "$book")
  name=${file%.*}
  dir="$root/$work/$name"
  # run SIDE: one run of the book on that side; what it says and its exit status go into
  # the side's log (Windows ends the lines it prints with CR LF: read as LF).
  run() {
    rc=0
    if [ "$1" = linux ]; then
      (cd "$dir/linux" && "$root/build/bin/filefg" -q "${opts[@]}" "$file") \
        >>"$dir/$1.log" 2>&1 || rc=$?
    else
      (cd "$dir/windows" && "$wine" "$root/build-windows/bin/filefg.exe" -q "${opts[@]}" "$file") \
        2>&1 | tr -d '\r' >>"$dir/$1.log" || rc=$?
    fi
    echo "exit $rc" >>"$dir/$1.log"
  }
  for side in linux windows; do
    mkdir -p "$dir/$side"
    cp "$book" "$dir/$side/$file"
    run "$side"
    # The output folder: "<name>分割数据" beside the book.
    out=$(find "$dir/$side" -mindepth 1 -maxdepth 1 -type d -name '*分割数据' | head -1)
    if [ -n "$out" ]; then
      # The user's own files in the output folder: the next run keeps them.
      echo "my notes" >"$out/stray.txt"
      mkdir -p "$out/我的/笔记"
      echo "more notes" >"$out/我的/笔记/note.dat"
    fi
    run "$side"
    if [ -n "$out" ] && { [ "$(cat "$out/stray.txt" 2>/dev/null)" != "my notes" ] ||
      [ ! -f "$out/我的/笔记/note.dat" ]; }; then
      fail="$fail $side lost the user's files;"
    fi
    if [ "$3" = legacy ] && [ -n "$out" ]; then
      # A tree an older version wrote: no manifest; its .txt files go, the others stay.
      rm -f "$out/.filefg-manifest"
      echo "old piece" >"$out/old piece.txt"
      echo "kept" >"$out/keep.dat"
      run "$side"
      [ ! -e "$out/old piece.txt" ] && [ -f "$out/keep.dat" ] ||
        fail="$fail $side did not treat the tree without a manifest as an older version's;"
    fi
  done
  if [ -n "$out" ]; then
    [ -f "$out/.filefg-manifest" ] || fail="$fail no manifest;"
  else
    fail="$fail no output folder;"
  fi
  grep -q "^exit [^0]" "$dir/linux.log" && fail="$fail the Linux run failed ($(grep -v '^exit' "$dir/linux.log" | head -1));"
  diff -q "$dir/linux.log" "$dir/windows.log" >/dev/null || fail="$fail the runs said other things;"
  diff -r "$dir/linux" "$dir/windows" >/dev/null || fail="$fail the folders differ;"
  if [ -z "$fail" ]; then
    echo "windows: $name: the same folders ($(find "$out" -type f | wc -l) files, $(find "$out" -mindepth 1 -type d | wc -l) folders)"
  else
    echo "windows: $name:$fail"
    diff -u "$dir/linux.log" "$dir/windows.log" | head -10 || true
    diff -rq "$dir/linux" "$dir/windows" | head -20 || true
    return 1
  fi
}
root=$PWD

# Up to $jobs books at once, each in its own folder; the lines come out book by book.
status=0
pids=() logs=()
for i in "${!books[@]}"; do
  book=${books[$i]}
  file=$(basename "$book")
  mode=""
  [ $i -eq 0 ] && mode=legacy
  if [ -n "${marks[$file]:-}" ]; then opts=${marks[$file]}; else opts=--auto; fi
  logs+=("$work/result-$i")
  compare_book "$book" "$opts" "$mode" >"$work/result-$i" 2>&1 &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || status=1
  cat "${logs[$i]}"
done
if [ "$phase" = all ]; then tools/test-windows-gui.sh || status=1; fi
exit $status
