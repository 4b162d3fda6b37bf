#!/usr/bin/env bash
# A run killed with SIGKILL in the middle of a 100 MB book: generates a GBK book of about
# 100 MiB (volumes of 100 chapters of about 14 KB each), splits it once for the previous
# output, starts a second run with other options, kills it with SIGKILL once it has
# written part of its tree, and checks that the previous tree is intact byte for byte and
# that the next run succeeds and leaves no hidden folder behind.
#   tests/hardening/kill_mid_run.sh [SIZE_MIB]     (default 100)
set -euo pipefail
cd "$(dirname "$0")/../.."

size_mib=${1:-100}
bin=""
for b in build-release/bin/filefg build/bin/filefg build-asan/bin/filefg; do
  if [ -x "$b" ]; then bin=$b; break; fi
done
[ -n "$bin" ] || { echo "no filefg binary: build a preset first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/filefg-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
book="$work/book.txt"
out="$work/book分割数据"

python3 - "$book" "$size_mib" <<'PY'
import sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
para = ("天下大势，分久必合，合久必分。周末七国分争，并入于秦。及秦灭之后，楚、汉分争，"
        "又并入于汉。").encode("gbk")
line = para * 3 + b"\r\n"
body = line * (14 * 1024 // len(line))
digits = "零一二三四五六七八九"
def chinese(n):  # 1..9999 as a Chinese numeral, read back by the numbering option
    s, units = "", ["千", "百", "十", ""]
    for i, d in enumerate("%04d" % n):
        if d != "0":
            s += digits[int(d)] + units[i]
        elif s and not s.endswith("零") and any(c != "0" for c in ("%04d" % n)[i:]):
            s += "零"
    return s
written, chapter = 0, 0
with open(path, "wb", buffering=1 << 22) as f:
    f.write("大书\r\n作者：某人\r\n////\r\n".encode("gbk"))
    while written < size:
        if chapter % 100 == 0:
            f.write(("第%s卷 卷名\r\n" % chinese(chapter // 100 + 1)).encode("gbk"))
        chapter += 1
        head = ("第%s章 章名\r\n" % chinese(chapter)).encode("gbk")
        f.write(head)
        f.write(body)
        written += len(head) + len(body)
PY

# The tree as "sha256  path" lines, sorted: identical trees give identical text.
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
leftovers() { find "$work" -maxdepth 1 -name '.book分割数据.*' | wc -l; }

"$bin" -q --no-number "$book"
before=$(digest "$out")
files_before=$(printf '%s\n' "$before" | wc -l)

# The second run numbers its chapters, so its tree differs from the first one's.
"$bin" -q "$book" &
pid=$!
# Its hidden folder: ".book分割数据.partial-", its process id and a suffix of its own.
partial=""
for _ in $(seq 1 2000); do
  [ -n "$partial" ] || partial=$(find "$work" -maxdepth 1 -name ".book分割数据.partial-$pid-*" | head -1)
  if [ -n "$partial" ] && [ "$(find "$partial" -type f | head -20 | wc -l)" -ge 20 ]; then break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.005
done
status=0
if kill -KILL "$pid" 2>/dev/null; then
  wait "$pid" 2>/dev/null || true
  written=$( [ -n "$partial" ] && find "$partial" -type f 2>/dev/null | wc -l || echo 0)
  echo "killed run $pid after it had written $written files into its hidden folder"
  [ "$written" -gt 0 ] || { echo "FAIL: the run was killed before it wrote anything"; status=1; }
else
  echo "FAIL: the run ended before it could be killed; try a larger book"; status=1
  wait "$pid" || true
fi

if [ "$(digest "$out")" = "$before" ]; then
  echo "previous tree intact: $files_before files, byte for byte"
else
  echo "FAIL: the previous tree changed"; status=1
fi

"$bin" -q "$book" || { echo "FAIL: the next run failed"; status=1; }
if [ "$(leftovers)" -ne 0 ]; then
  echo "FAIL: hidden folders left:"; find "$work" -maxdepth 1 -name '.book分割数据.*'; status=1
fi
if [ -f "$out/第一卷 卷名/第001章 章名.txt" ] && [ "$(digest "$out")" != "$before" ]; then
  echo "next run: new tree in place ($(find "$out" -type f | wc -l) files), no hidden folder left"
else
  echo "FAIL: the next run's tree is not in place"; status=1
fi
[ $status -eq 0 ] && echo "OK"
exit $status
