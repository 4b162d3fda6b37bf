#!/usr/bin/env bash
# Takes the README's pictures of the window under a virtual X screen with a window manager:
#   tools/screenshots.sh BOOK [OUT]
# BOOK is a large book (the run is pictured while its bar moves; bench-gen gbk-100 makes
# one), OUT the folder for the PNGs (docs/). Needs Xvfb, openbox, xdotool, xwd and
# ImageMagick (Debian: xvfb openbox xdotool x11-apps imagemagick), and a built
# build/bin/filefg-gui. The screen is 1280x1024 (SCREEN) at QT_SCALE_FACTOR=1.5 (SCALE), and
# the window's frame geometry is printed. Then a small book of 第N回 chapters, which the
# default marks do not take, is chosen: the hint under the marks (window-hint.png), the
# question of 开始处理 (question.png), and the preview (Alt+P) with one heading left out by
# Space (preview.png).
set -euo pipefail
book=$(realpath "$1")
out=$(realpath "${2:-docs}")
root=$(cd "$(dirname "$0")/.." && pwd)
gui=$root/build/bin/filefg-gui
for tool in Xvfb openbox xdotool xwd convert xwininfo; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[ -x "$gui" ] || { echo "missing: $gui (build first)" >&2; exit 1; }

# shellcheck source=tools/x11.sh
. "$root/tools/x11.sh"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
screen=${SCREEN:-1280x1024}
sw=${screen%x*}
sh=${screen#*x}
start_screen "${SHOT_DISPLAY:-:93}" "$screen"

shot() { xwd -root -silent | convert xwd:- "$@"; }

export QT_SCALE_FACTOR=${SCALE:-1.5}
LANG=zh_CN.UTF-8 "$gui" "$book" >/dev/null 2>&1 &
pids+=($!)
id=$(wait_window '青禾文件分割器')
sleep 1.5
read -r fx fy fw fh < <(frame "$id")
echo "frame ${fw}x${fh}+${fx}+${fy} on $screen at scale $QT_SCALE_FACTOR;" \
  "inside: $([ "$fx" -ge 0 ] && [ "$fy" -ge 0 ] && [ $((fx + fw)) -le "$sw" ] && [ $((fy + fh)) -le "$sh" ] && echo yes || echo no)"
shot "$out/window-screen.png"
shot -crop "${fw}x${fh}+${fx}+${fy}" +repage "$out/window.png"

# A run: Return on the focused 开始处理, then the panel while the bar moves.
xdotool windowactivate --sync "$id" key Return
sleep "${RUN_SHOT_DELAY:-0.05}"
shot -crop "${fw}x${fh}+${fx}+${fy}" +repage "$out/window-run.png"
sleep 4
# The first window goes, so that the caption below finds the new one.
kill "${pids[2]}" 2>/dev/null || true
sleep 1
pids=("${pids[0]}" "${pids[1]}")

# A book of 第N回 chapters: the default marks take none of its lines.
hint_dir=$(mktemp -d)
trap 'cleanup; rm -rf "$hint_dir"' EXIT
hint_book=$hint_dir/回目.txt
{
  printf '回目小说\n作者：某人\n\n'
  for n in 一 二 三 四 五 六 七 八 九 十; do
    printf '第%s回 英雄初会%s\n话说天下大势，分久必合，合久必分。\n此回说的是第%s件事。\n且听下回分解。\n\n' "$n" "$n" "$n"
  done
} >"$hint_book"
LANG=zh_CN.UTF-8 "$gui" "$hint_book" >/dev/null 2>&1 &
pids+=($!)
id=$(wait_window '青禾文件分割器')
sleep 2
read -r fx fy fw fh < <(frame "$id")
shot -crop "${fw}x${fh}+${fx}+${fy}" +repage "$out/window-hint.png"
# Return on 开始处理: the question, then Esc (取消).
xdotool windowactivate --sync "$id" key Return
question=$(wait_window '提示')
sleep 1
# Under Xvfb and openbox a dialog's first paint is lost (any Qt program's, not this one's
# alone) and it shows black until it is exposed again: moved away from its owner, it paints.
xdotool windowmove --sync "$question" 40 40
sleep 1
read -r qx qy qw qh < <(frame "$question")
shot -crop "${qw}x${qh}+${qx}+${qy}" +repage "$out/question.png"
xdotool windowactivate --sync "$question" key Escape
sleep 1
# Alt+P: the preview; Home, Down twice and Space leave the third chapter out.
xdotool windowactivate --sync "$id" key alt+p
dialog=$(wait_window '预览')
sleep 1
xdotool windowactivate --sync "$dialog" key Home Down Down space
sleep 1
read -r dx dy dw dh < <(frame "$dialog")
echo "preview dialog ${dw}x${dh}+${dx}+${dy}"
shot -crop "${dw}x${dh}+${dx}+${dy}" +repage "$out/preview.png"
