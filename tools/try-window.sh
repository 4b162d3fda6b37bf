#!/usr/bin/env bash
# Drives the window as a user would, under Xvfb and openbox, over a copy of BOOK (a book
# whose headings the default marks do not take, such as a classic of 第N回 chapters):
#   1. `filefg-gui BOOK`, then Return on 开始处理: the question 提示 must come, and Esc
#      (取消) must leave nothing written;
#   2. Alt+P (预览), Home, Down, Space (the second heading left out), Ctrl+Return (按预览分割):
#      the tree the window writes must be the tree `filefg --headings` writes from the book's
#      plan (`filefg --plan`) with that heading's row taken out, and differ from the tree of the
#      whole plan.
#   tools/try-window.sh BOOK      (needs xvfb openbox xdotool x11-utils and a built build/)
# Prints what it saw at each step and exits 1 at the first step that went otherwise.
set -euo pipefail
book=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
gui=${GUI:-$root/build/bin/filefg-gui}
cli=${CLI:-$root/build/bin/filefg}
for p in "$gui" "$cli"; do [ -x "$p" ] || { echo "missing: $p (build first)" >&2; exit 1; }; done

work=$(mktemp -d)
# shellcheck source=tools/x11.sh
. "$root/tools/x11.sh"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
start_screen "${TRY_DISPLAY:-:94}"

fail() { echo "FAILED: $*" >&2; exit 1; }
# A file as UTF-8 (the plan file is in the book's encoding, or GB18030).
utf8() { if iconv -f UTF-8 -t UTF-8 "$1" >/dev/null 2>&1; then cat "$1"; else iconv -f GB18030 -t UTF-8 "$1"; fi; }
# The files of a tree, each with its checksum, paths relative to the tree.
tree_of() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

name=$(basename "$book")
stem=${name%.*}
mkdir "$work/window" "$work/cli" "$work/whole"
for d in window cli whole; do cp "$book" "$work/$d/$name"; done
out=$work/window/${stem}分割数据

export QT_SCALE_FACTOR=${SCALE:-1}
LANG=zh_CN.UTF-8 "$gui" "$work/window/$name" >"$work/gui.log" 2>&1 &
pids+=($!)
id=$(wait_window '青禾文件分割器')
sleep 2

# 1. Return: the question, then Esc.
xdotool windowactivate --sync "$id" key Return
question=$(wait_window '提示') || fail "Return on 开始处理 asked nothing"
echo "1. Return on 开始处理: the question 提示 came (window $question)"
sleep 1
xdotool windowactivate --sync "$question" key Escape
sleep 2
[ -n "$(window_id '"提示')" ] && fail "Esc left the question open"
[ -e "$out" ] && fail "取消 wrote $out"
echo "   Esc (取消): nothing written ($(find "$work/window" -mindepth 1 | wc -l) entry beside the book: the book)"

# 2. The preview: the second heading left out, then 按预览分割.
xdotool windowactivate --sync "$id" key alt+p
dialog=$(wait_window '预览') || fail "Alt+P opened no preview"
sleep 1.5
xdotool windowactivate --sync "$dialog" key Home Down space
sleep 0.5
xdotool windowactivate --sync "$dialog" key ctrl+Return
for _ in $(seq 150); do
  [ -z "$(window_id '"预览')" ] && break
  sleep 0.2
done
[ -n "$(window_id '"预览')" ] && fail "Ctrl+Return left the preview open"
# The run ends with a message where no file manager opens the folder; wait for the tree to
# stand still.
last=
for _ in $(seq 100); do
  now=$( [ -d "$out" ] && find "$out" -type f | wc -l || echo none)
  [ "$now" != none ] && [ "$now" = "$last" ] && break
  last=$now
  sleep 1
done
[ -d "$out" ] || fail "按预览分割 wrote no $out"
echo "2. 预览, Home Down Space, Ctrl+Return: the window wrote $(find "$out" -type f | wc -l) files"

# The same run on the command line: the book's plan without its second row.
"$cli" --plan "$work/cli/$name" >"$work/whole.plan"
awk '/^#/ || !/./ { print; next } { if (++n != 2) print; else skipped = $0 }
     END { print "left out: " skipped > "/dev/stderr" }' "$work/whole.plan" >"$work/edited.plan" \
  2>"$work/skipped"
echo "   the plan has $(grep -vc '^#' "$work/whole.plan") rows; $(utf8 "$work/skipped")"
"$cli" -q --headings "$work/edited.plan" "$work/cli/$name"
"$cli" -q --headings "$work/whole.plan" "$work/whole/$name"
cli_out=$work/cli/${stem}分割数据
whole_out=$work/whole/${stem}分割数据
if diff <(tree_of "$out") <(tree_of "$cli_out") >"$work/diff"; then
  echo "   identical to \`filefg --headings\` on the plan without that row ($(find "$cli_out" -type f | wc -l) files)"
else
  head -20 "$work/diff" >&2
  fail "the window's tree differs from filefg --headings on the edited plan"
fi
tree_of "$out" >"$work/window.sums"
tree_of "$whole_out" >"$work/whole.sums"
cmp -s "$work/window.sums" "$work/whole.sums" &&
  fail "the tree is the whole plan's: the heading was not left out"
echo "   and differs from the whole plan's tree ($(find "$whole_out" -type f | wc -l) files)"
echo "all steps as a user expects"
