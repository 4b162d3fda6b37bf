#!/usr/bin/env bash
# The Windows window under wine: builds filefg-gui.exe and the window logic's tests in the
# windows preset, runs those tests under wine and on Linux (the same tests for both
# windows), checks that filefg-gui.exe imports no DLL outside Windows' own, then starts
# `filefg-gui.exe BOOK` under wine on a virtual X screen with a window manager, presses
# Return (开始处理 has the focus) and checks that the tree it writes equals the Linux command
# line's for the same marks, byte for byte and name for name. The book's name holds Chinese
# and a blank, so that the argument and the paths go through the wide functions.
#   tools/test-windows-gui.sh [--shots DIR]
# --shots DIR also takes the window's pictures under wine into DIR: at rest, after 自动识别,
# the preview, the question before a one-file run, and during a run over a long book.
# Needs Xvfb, openbox, xdotool, xwd, xwininfo, xprop and ImageMagick (Debian: xvfb openbox
# xdotool x11-apps x11-utils imagemagick) beside the packages of tools/deps.sh. Build trees are
# reused; FILEFG_JOBS sets the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
shots=
if [ "${1:-}" = --shots ]; then
  mkdir -p "$2"
  shots=$(realpath "$2")
fi
tools/deps.sh || echo "tools/deps.sh could not install everything; going on with what is here" >&2
source tools/lib.sh
for tool in Xvfb openbox xdotool xwd xwininfo xprop convert; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (see the top of $0)" >&2; exit 1; }
done
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=$(command -v wine)
root=$PWD
gui=$root/build-windows/bin/filefg-gui.exe
# The window logic's tests each build registers (label window).
logic_tests() { ctest --test-dir "$1" -L window -N | awk '/Test +#/ { print $3 }'; }

configure windows
mapfile -t tests < <(logic_tests build-windows)
cmake --build --preset windows -j"$jobs" --target filefg-gui "${tests[@]}"
[ -d "$WINEPREFIX/drive_c" ] || "$wine" cmd /c exit >/dev/null 2>&1 || true
echo "window logic under wine:"
ctest --preset windows -L window -j"$jobs"
configure dev
mapfile -t tests < <(logic_tests build)
cmake --build --preset dev -j"$jobs" --target filefg "${tests[@]}"
echo "window logic on Linux:"
ctest --preset dev -L window -j"$jobs"

# Only Windows' own DLLs: everything of the compiler and the C++ library is linked in.
allowed=" kernel32.dll user32.dll gdi32.dll comctl32.dll comdlg32.dll shell32.dll msvcrt.dll
  advapi32.dll ole32.dll shlwapi.dll uxtheme.dll ws2_32.dll "
mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$gui" | awk '/DLL Name:/ { print tolower($3) }')
status=0
for d in "${dlls[@]}"; do
  [[ $allowed == *" $d"[[:space:]]* ]] || { echo "filefg-gui.exe imports $d, not a DLL of Windows" >&2; status=1; }
done
echo "filefg-gui.exe ($(stat -c %s "$gui") bytes) imports: ${dlls[*]}"
[ $status -eq 0 ] || exit 1

# A virtual screen on the first free display, and a window manager on it.
for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break; done
source tools/x11.sh
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
start_screen ":$n"

# Closes the windows whose caption begins with $1 (Alt+F4, as a user would).
close_windows() {
  local id
  for id in $(xwininfo -root -tree | grep -F "\"$1" | awk '{print $1}'); do
    xwininfo -id "$id" | grep -q 'IsViewable' || continue
    xdotool windowactivate --sync "$id" key alt+F4 2>/dev/null || true
  done
}
shot() {  # shot WINDOW FILE
  local fx fy fw fh
  read -r fx fy fw fh < <(frame "$1")
  xwd -root -silent | convert xwd:- -crop "${fw}x${fh}+${fx}+${fy}" +repage "$2"
}
# Starts filefg-gui.exe in folder $1 with book $2; its pid in gui_pid.
start_gui() {
  (cd "$1" && exec "$wine" "$gui" "$2") >/dev/null 2>&1 &
  gui_pid=$!
  pids+=("$gui_pid")
}
wait_exit() {
  for _ in $(seq 60); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.5; done
  echo "filefg-gui.exe did not end once its window was closed" >&2
  return 1
}

work=build-windows/compare-gui
rm -rf "$work"
mkdir -p "$work/linux" "$work/windows"
# A book named in Chinese with a blank, the bundled sample; one whose headings the default
# marks miss (the question before a one-file run); a long one, for a run stopped by Esc.
cp samples/qinghe-shanji.txt "$work/linux/青禾 山记.txt"
printf '书名\r\n第一回 宴桃园\r\n正文\r\n正文\r\n第二回 斩黄巾\r\n正文\r\n正文\r\n' |
  iconv -f UTF-8 -t GB18030 >"$work/linux/回.txt"
long_book() {
  awk 'BEGIN {
    for (v = 1; v <= 40; v++) {
      printf "第%d卷 山外\r\n", v
      for (c = 1; c <= 200; c++) {
        printf "第%d章 夜雨\r\n", c
        for (l = 1; l <= 60; l++) printf "　　山中无甲子，寒尽不知年。这是第%d卷第%d章的第%d行。\r\n", v, c, l
      }
    }
  }' | iconv -f UTF-8 -t GB18030
}
long_book >"$work/windows/长篇.txt"
for book in "$work/linux"/*.txt; do
  cp "$book" "$work/windows/"
  build/bin/filefg -q "$book" 2>/dev/null
done

# case NAME WHAT KEYS...: filefg-gui.exe NAME.txt, then each key in turn ("wait:CAPTION"
# waits for a window), until Explorer shows the output folder; the tree it wrote must be the
# Linux command line's, byte for byte and name for name.
case_run() {
  local name=$1 what=$2 id k out
  shift 2
  rm -rf "$work/windows/${name}分割数据"
  start_gui "$work/windows" "$name.txt"
  id=$(wait_window '青禾文件分割器')
  sleep 1.5
  xdotool windowactivate --sync "$id"
  for k in "$@"; do
    case $k in
      wait:*)
        # The keys that follow go to the window waited for: under load, wine may not have
        # given it the focus yet.
        id=$(wait_window "${k#wait:}")
        sleep 0.5
        xdotool windowactivate --sync "$id" 2>/dev/null || true
        ;;
      *) xdotool key "$k"; sleep 0.3 ;;
    esac
  done
  wait_window "${name}分割数据" >/dev/null  # the run's end: Explorer shows the folder
  close_windows "${name}分割数据"
  out="$work/windows/${name}分割数据"
  if diff -r "$work/linux/${name}分割数据" "$out" >/dev/null; then
    echo "filefg-gui.exe: $name, $what: the Linux tree ($(find "$out" -type f | wc -l) files, $(find "$out" -mindepth 1 -type d | wc -l) folders)"
  else
    echo "filefg-gui.exe: $name, $what: the trees differ:"
    diff -rq "$work/linux/${name}分割数据" "$out" | head -20 || true
    status=1
  fi
  close_windows '青禾文件分割器'
  wait_exit "$gui_pid" || status=1
}
case_run "青禾 山记" "Return on 开始处理" Return
case_run "青禾 山记" "预览 (Alt+P), then 按预览分割 (Ctrl+Return)" alt+p wait:预览 ctrl+Return
case_run "回" "the question, then 仍然分割" Return wait:提示 Tab Return

# Esc during a run: the run stops, and no output folder is left (none was there before).
start_gui "$work/windows" "长篇.txt"
id=$(wait_window '青禾文件分割器')
sleep 1.5
xdotool windowactivate --sync "$id" key Return
sleep 0.3
xdotool key Escape
sleep 3
if [ -e "$work/windows/长篇分割数据" ] || xwininfo -root -tree | grep -qF '"长篇分割数据'; then
  echo "filefg-gui.exe: 长篇, Esc during the run: the run was not stopped" >&2
  status=1
else
  echo "filefg-gui.exe: 长篇, Esc during the run: stopped, no output folder"
fi
close_windows '青禾文件分割器'
wait_exit "$gui_pid" || status=1

if [ -n "$shots" ]; then
  # The pictures are taken in a folder of their own, whose name is all they show of this
  # machine.
  tmp=$(mktemp -d)
  books="$tmp/书库"
  mkdir -p "$books"
  cp samples/qinghe-shanji.txt "$books/"
  start_gui "$books" qinghe-shanji.txt
  id=$(wait_window '青禾文件分割器')
  sleep 1.5
  shot "$id" "$shots/window-wine.png"
  # 自动识别 (Alt+A), then 预览 (Alt+P) on the marks it found.
  xdotool windowactivate --sync "$id" key alt+a
  sleep 3
  shot "$id" "$shots/window-wine-autodetect.png"
  xdotool windowactivate --sync "$id" key alt+p
  preview=$(wait_window '预览')
  sleep 1
  shot "$preview" "$shots/preview-wine.png"
  xdotool windowactivate --sync "$preview" key Escape
  sleep 0.5
  close_windows '青禾文件分割器'
  wait_exit "$gui_pid" || status=1

  # The question before a one-file run. A box opened over its owner under Xvfb shows black
  # until it is exposed again: moved away from its owner, it paints.
  cp "$work/linux/回.txt" "$books/"
  start_gui "$books" 回.txt
  id=$(wait_window '青禾文件分割器')
  sleep 1.5
  xdotool windowactivate --sync "$id" key Return
  question=$(wait_window '提示')
  xdotool windowmove --sync "$question" 40 40
  sleep 1
  shot "$question" "$shots/question-wine.png"
  xdotool windowactivate --sync "$question" key Escape
  sleep 0.5
  close_windows '青禾文件分割器'
  wait_exit "$gui_pid" || status=1

  # The long book, so that the run is pictured while its bar moves.
  long_book >"$books/长篇.txt"
  start_gui "$books" "长篇.txt"
  id=$(wait_window '青禾文件分割器')
  sleep 2
  xdotool windowactivate --sync "$id" key Return
  sleep "${RUN_SHOT_DELAY:-0.5}"
  shot "$id" "$shots/window-wine-run.png"
  wait_window "长篇分割数据" >/dev/null
  close_windows "长篇分割数据"
  close_windows '青禾文件分割器'
  wait_exit "$gui_pid" || status=1
  rm -rf "$tmp"
  ls "$shots"/*wine*.png
fi
exit $status
