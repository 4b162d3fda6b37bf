#!/usr/bin/env bash
# A local user who can write the book's folder tries to make a run write where it should
# not. The run is root's (as a run started by an administrator would be); the attacker is
# "nobody". Two folders:
# - a shared folder of mode 0777: the attacker replaces every hidden folder of the book by a
#   link to a folder of his own as fast as he can, for the length of the run;
# - a sticky folder of mode 1777 (as /tmp): the attacker plants links, in the names an
#   earlier version made from process ids, for the next few hundred ids.
# Passes when nothing is ever written into the attacker's folders and the previous output
# is intact or replaced whole. Skipped (exit 0, with a message) where the machine cannot
# run a process as another user.
#   tests/hardening/attacker.sh [BIN]
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-}
if [ -z "$bin" ]; then
  for b in build/bin/filefg build-release/bin/filefg build-asan/bin/filefg; do
    if [ -x "$b" ]; then bin=$b; break; fi
  done
fi
[ -n "$bin" ] || { echo "attacker: no filefg binary: build a preset first" >&2; exit 2; }
bin=$(readlink -f "$bin")
if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
  echo "attacker: skipped: needs root and setpriv to run the attacker as nobody"
  exit 0
fi
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/filefg-attack-XXXXXX")
chmod 755 "$work"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

python3 - "$work/book.txt" <<'PY'
import sys
para = "天下大势，分久必合，合久必分。".encode("gbk")
with open(sys.argv[1], "wb") as f:
    f.write("书\r\n////\r\n".encode("gbk"))
    for v in range(1, 31):
        f.write(("第%d卷\r\n" % v).encode("gbk"))
        for c in range(1, 101):
            f.write(("第%d章\r\n" % c).encode("gbk") + para + b"\r\n" + para + b"\r\n")
PY

status=0
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }

# The shared folder: swap loop.
shared="$work/shared"
mkdir -m 0777 "$shared"
mkdir -m 0777 "$work/loot"
cp "$work/book.txt" "$shared/book.txt"
"$bin" -q --mark2 "" --mark3 "" "$shared/book.txt"
before=$(digest "$shared/book分割数据")
setpriv --reuid=nobody --regid=nogroup --clear-groups bash -c '
  cd "$1"; n=0
  while :; do
    for d in .book分割数据.partial-*; do
      [ -d "$d" ] && [ ! -L "$d" ] || continue
      mv "$d" "moved-$n" 2>/dev/null && ln -s "$2" "$d" 2>/dev/null; n=$((n + 1))
    done
  done' _ "$shared" "$work/loot" &
looper=$!
swapped=0
for round in 1 2 3 4 5; do
  rc=0
  "$bin" -q --mark3 "" "$shared/book.txt" 2>"$work/err" || rc=$?
  after=$(digest "$shared/book分割数据")
  if [ -n "$(ls -A "$work/loot")" ]; then
    echo "FAIL: round $round: written through the link: $(find "$work/loot" | head -5)"; status=1
  fi
  if [ $rc -ne 0 ]; then
    swapped=$((swapped + 1))
    [ "$after" = "$before" ] || { echo "FAIL: round $round: the run failed and the previous output changed"; status=1; }
  else
    [ "$(find "$shared/book分割数据" -type f | wc -l)" -eq 3001 ] || {
      echo "FAIL: round $round: the tree in place is not whole"; status=1; }
    before=$after
  fi
  [ -L "$shared/book分割数据" ] && { echo "FAIL: round $round: the output folder is a link"; status=1; }
done
kill $looper 2>/dev/null || true
wait $looper 2>/dev/null || true
echo "attacker: shared folder: 5 runs against the swap loop, $swapped refused, nothing written through a link"

# The sticky folder: links planted for the next process ids, in the old names.
sticky="$work/sticky"
mkdir -m 1777 "$sticky"
mkdir -m 0777 "$work/home"
cp "$work/book.txt" "$sticky/book.txt"
next=$(( $(sh -c 'echo $$') + 1 ))
as_nobody bash -c '
  for p in $(seq "$2" $(( $2 + 400 ))); do ln -s "$3" "$1/.book分割数据.partial-$p"; done' _ \
  "$sticky" "$next" "$work/home"
"$bin" -q --mark3 "" "$sticky/book.txt" || { echo "FAIL: the run in the sticky folder failed"; status=1; }
if [ -n "$(ls -A "$work/home")" ]; then
  echo "FAIL: written into the planted links' target"; status=1
fi
[ "$(find "$sticky/book分割数据" -type f | wc -l)" -eq 3001 ] || { echo "FAIL: the sticky run's tree is not whole"; status=1; }
echo "attacker: sticky folder: 401 planted links, nothing written through them"
[ $status -eq 0 ] && echo "attacker: OK"
exit $status
