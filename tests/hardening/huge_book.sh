#!/usr/bin/env bash
# A 1 GB book through the filefg command: generates a GBK book of about 1 GiB (volumes of
# 100 chapters "第N章" of about 20 KB each) in a temporary folder, splits it under
# /usr/bin/time -v, and checks that the peak resident memory stays within
# 16 MiB + 2 x the book's longest line, whatever its size (the book is read in blocks),
# and that every byte of the book reached the pieces.
# With --line, the book is one line of SIZE_MIB with no "." "," "?" or "。" in it (a title
# that no cut shortens), then a volume heading and its text: the bound holds for it too.
# Not part of CTest: it needs about 3 GB of free disk and a minute or two.
#   tests/hardening/huge_book.sh [--line] [SIZE_MIB]     (default 1024)
set -euo pipefail
cd "$(dirname "$0")/../.."

one_line=0
if [ "${1:-}" = "--line" ]; then
  one_line=1
  shift
fi
size_mib=${1:-1024}
bin=""
for b in build-release/bin/filefg build/bin/filefg build-hard/bin/filefg; do
  if [ -x "$b" ]; then bin=$b; break; fi
done
[ -n "$bin" ] || { echo "no filefg binary: build the release preset first" >&2; exit 2; }
[ -x /usr/bin/time ] || apt-get install -y time >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/filefg-huge-XXXXXX")
trap 'rm -rf "$work"' EXIT
book="$work/book.txt"

longest=$(python3 - "$book" "$size_mib" "$one_line" <<'EOF'
import sys
path, size = sys.argv[1], int(sys.argv[2]) << 20
if sys.argv[3] == "1":
    unit = "天下大势分久必合合久必分周末七国分争并入于秦".encode("gbk")
    with open(path, "wb", buffering=1 << 22) as f:
        f.write("大书\r\n作者：某人\r\n////\r\n".encode("gbk"))
        chunk = unit * ((1 << 20) // len(unit))
        written = 0
        while written < size:
            f.write(chunk)
            written += len(chunk)
        f.write("\r\n第一卷 卷名\r\n一行。\r\n二行。\r\n".encode("gbk"))
    print(written)
    sys.exit(0)
para = ("天下大势，分久必合，合久必分。周末七国分争，并入于秦。及秦灭之后，楚、汉分争，"
        "又并入于汉。汉朝自高祖斩白蛇而起义，一统天下。").encode("gbk")
line = para * 3 + b"\r\n"                       # about 300 bytes, a paragraph
body = line * (20 * 1024 // len(line))          # about 20 KB per chapter
written, chapter = 0, 0
with open(path, "wb", buffering=1 << 22) as f:
    f.write("大书\r\n作者：某人\r\n////\r\n".encode("gbk"))
    while written < size:
        if chapter % 100 == 0:
            f.write(("第%d卷 卷名\r\n" % (chapter // 100 + 1)).encode("gbk"))
        chapter += 1
        head = ("第%d章 章名\r\n" % chapter).encode("gbk")
        f.write(head)
        f.write(body)
        written += len(head) + len(body)
print(max(len(line), len(head)))
EOF
)

size=$(stat -c %s "$book")
"/usr/bin/time" -v "$bin" -q --no-number "$book" >"$work/out.txt" 2>"$work/time.txt" || {
  cat "$work/out.txt" "$work/time.txt" >&2
  exit 1
}
rss_kib=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
rss=$((rss_kib * 1024))
limit=$((16 * 1024 * 1024 + 2 * longest))
pieces_bytes=$(find "$work/book分割数据" -type f -printf '%s\n' | awk '{s += $1} END {print s}')
files=$(find "$work/book分割数据" -type f | wc -l)
# Every line but the start mark is written, each with CR LF: the sizes agree up to the
# start mark line and the lines whose break was a lone LF (none here).
expected=$((size - 6))

awk -v r="$rss" -v s="$size" -v l="$limit" -v w="$wall" -v f="$files" 'BEGIN {
  printf "book %.1f MiB, %d files, wall %s\n", s / 1048576, f, w
  printf "peak RSS %.1f MiB = %.3f x book size (limit %.1f MiB = 16 MiB + 2 x the longest line)\n",
         r / 1048576, r / s, l / 1048576 }'
status=0
if [ "$rss" -gt "$limit" ]; then echo "FAIL: peak RSS above the limit"; status=1; fi
if [ "$pieces_bytes" -ne "$expected" ]; then
  echo "FAIL: pieces hold $pieces_bytes bytes, expected $expected"
  status=1
fi
[ $status -eq 0 ] && echo "OK"
exit $status
