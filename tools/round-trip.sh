#!/usr/bin/env bash
# Splits every book of a folder (default: FILEFG_CORPUS, or shared/corpus beside the
# project's folder) with the marks filefg suggests for it (the defaults when it suggests
# none), in both output encodings, and checks that the pieces, read in book order and
# decoded, give back the book's text exactly: every character, "?" and no-break space, with
# CR LF line ends and without the byte-order mark. The book is read in the encoding filefg
# names in its closing line. Books are copied into a scratch folder first; nothing is
# written beside the originals.
#   tools/round-trip.sh [FOLDER]     (uses build/bin/filefg; FILEFG=... to choose another)
set -euo pipefail
cd "$(dirname "$0")/.."
filefg=${FILEFG:-$PWD/build/bin/filefg}
corpus=${1:-${FILEFG_CORPUS:-$PWD/../shared/corpus}}
[ -x "$filefg" ] || { echo "round-trip: no $filefg (build it first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for book in "$corpus"/*.txt; do
  [ -f "$book" ] || continue
  name=$(basename "$book" .txt)
  for enc in gbk utf-8; do
    dir="$work/$enc"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$book" "$dir/$name.txt"
    if ! FILEFG="$filefg" python3 - "$dir/$name.txt" "$enc" <<'EOF'; then status=1; fi
import json, os, re, subprocess, sys

book, enc = sys.argv[1], sys.argv[2]
filefg = os.environ["FILEFG"]
run = lambda *a: subprocess.run([filefg, *a], capture_output=True, text=True)
s = run("--suggest", "--json", book)
marks = json.loads(s.stdout)["marks"] if s.returncode == 0 else None
opts = ([f"--mark1={marks['mark1']}", f"--mark2={marks['mark2']}", f"--mark3={marks['mark3']}"]
        + (["--match-case"] if marks["match_case"] else [])) if marks else []
listed = json.loads(run("--list", "--json", *opts, book).stdout)
r = run(f"--encoding={enc}", *opts, book)
if r.returncode != 0:
    sys.exit(f"{book}: the run failed: {r.stderr}")
told = re.search(r"（源文件编码 ([^）]+)）", r.stdout)
if not told:
    sys.exit(f"{book}: no encoding in the closing line: {r.stdout}")
source = told.group(1)
pieces = sorted(listed["pieces"], key=lambda p: p["first_line"])
out = b"".join(open(os.path.join(listed["output_folder"], p["path"]), "rb").read() for p in pieces)

raw = open(book, "rb").read()
if source == "UTF-8" and raw.startswith(b"\xef\xbb\xbf"):
    raw = raw[3:]
if source == "Windows-1252":
    # ISO-8859-1 but for 80..9F; the five bytes cp1252 leaves undefined read as the C1
    # controls of the same number, as Windows (and filefg) read them.
    high = {b: bytes([b]).decode("cp1252") for b in range(0x80, 0xA0)
            if b not in b"\x81\x8d\x8f\x90\x9d"}
    text = raw.decode("latin-1").translate(high)
else:
    codec = {"UTF-8": "utf-8", "GBK": "gb18030", "GB18030": "gb18030", "Big5": "cp950",
             "UTF-16LE": "utf-16-le", "UTF-16BE": "utf-16-be"}[source]
    text = raw.decode(codec)
    if text.startswith("\ufeff"):
        text = text[1:]
def book_lines(t, nl):
    ls = t.replace(nl[0] + nl[1], nl[1]).replace(nl[0], nl[1]).split(nl[1])
    if ls and not ls[-1]:
        ls.pop()
    # The line that holds the start mark "////" belongs to no piece.
    for k, l in enumerate(ls):
        if (b"////" if isinstance(l, bytes) else "////") in l:
            del ls[k]
            break
    return ls
want = "".join(l + "\r\n" for l in book_lines(text, ("\r", "\n")))
got = out.decode("utf-8") if enc == "utf-8" else out.decode("gb18030")
if enc == "gbk" and source == "GBK":
    # GBK in, GBK out: the very bytes, line ends aside.
    if out != b"".join(l + b"\r\n" for l in book_lines(raw, (b"\r", b"\n"))):
        sys.exit(f"{book}: the bytes differ")
name = os.path.basename(book)
if got != want:
    at = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    sys.exit(f"{name} ({enc}): differs at character {at}: "
             f"{got[max(0, at - 20):at + 20]!r} / {want[max(0, at - 20):at + 20]!r}")
print(f"{name} ({source} in, {enc} out): {len(pieces)} pieces, {len(want)} characters "
      f"({want.count('?')} '?', {want.count(chr(0xA0))} no-break spaces) given back exactly")
EOF
  done
done
exit $status
