#!/usr/bin/env bash
# A local user who can write the book's folder tries to make a run write where it should
# not. The run is root's (as a run started by an administrator would be); the attacker is
# "nobody". Two folders:
# - a shared folder of mode 0777: the attacker replaces every hidden folder of the book by a
#   link to a folder of his own as fast as he can, for the length of the run;
# - a sticky folder of mode 1777 (as /tmp): the attacker plants links, in the names an
#   earlier version made from process ids, for the next few hundred ids.
# Passes when nothing is ever written into the attacker's folders and the previous output
# is intact or replaced whole, and the attacker was seen at work (a folder swapped, every
# link planted). Skipped (exit 0, with a one-line reason) where the machine cannot run a
# process as another user, or that user cannot write the test's folders.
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
skip() {
  echo "attacker: SKIPPED: $*"
  exit 0
}
[ "$(id -u)" -eq 0 ] || skip "the run must be root's and the attacker another user: not root here"
command -v setpriv >/dev/null || skip "no setpriv to run the attacker as another user"
id nobody >/dev/null 2>&1 && getent group nogroup >/dev/null || skip "no user nobody or group nogroup"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
as_nobody true 2>/dev/null || skip "setpriv cannot switch to nobody here (no CAP_SETUID?)"

work=$(mktemp -d "${TMPDIR:-/tmp}/filefg-attack-XXXXXX")
chmod 755 "$work"
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 0777 "$work/probe"
as_nobody touch "$work/probe/x" 2>/dev/null ||
  skip "nobody cannot write a folder of mode 0777 in $(dirname "$work") (a folder above it is closed to others)"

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
# The pieces of a tree: its files but the manifest of what the run wrote.
pieces() { find "$1" -type f ! -name .filefg-manifest | wc -l; }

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
refused=0
rounds=5
for round in $(seq 1 $rounds); do
  rc=0
  "$bin" -q --mark3 "" "$shared/book.txt" 2>"$work/err" || rc=$?
  after=$(digest "$shared/book分割数据")
  if [ -n "$(ls -A "$work/loot")" ]; then
    echo "FAIL: round $round: written through the link: $(find "$work/loot" | head -5)"; status=1
  fi
  if [ $rc -ne 0 ]; then
    refused=$((refused + 1))
    [ "$after" = "$before" ] || { echo "FAIL: round $round: the run failed and the previous output changed"; status=1; }
  else
    [ "$(pieces "$shared/book分割数据")" -eq 3001 ] || {
      echo "FAIL: round $round: the tree in place is not whole"; status=1; }
    before=$after
  fi
  [ -L "$shared/book分割数据" ] && { echo "FAIL: round $round: the output folder is a link"; status=1; }
done
kill $looper 2>/dev/null || true
wait $looper 2>/dev/null || true
# The folders the attacker moved away: none means that no run was attacked at all.
swapped=$(find "$shared" -maxdepth 1 -name 'moved-*' | wc -l)
if [ "$swapped" -eq 0 ]; then
  echo "FAIL: the swap loop never caught a run's hidden folder: nothing was tried"; status=1
fi
echo "attacker: shared folder: $rounds runs against the swap loop, $swapped folders swapped, $refused runs refused, nothing written through a link"

# The sticky folder: links planted for the next process ids, in the old names.
sticky="$work/sticky"
mkdir -m 1777 "$sticky"
mkdir -m 0777 "$work/home"
cp "$work/book.txt" "$sticky/book.txt"
next=$(( $(sh -c 'echo $$') + 1 ))
as_nobody bash -c '
  for p in $(seq "$2" $(( $2 + 400 ))); do ln -s "$3" "$1/.book分割数据.partial-$p"; done' _ \
  "$sticky" "$next" "$work/home"
planted=$(find "$sticky" -maxdepth 1 -type l -user nobody -name '.book分割数据.partial-*' | wc -l)
[ "$planted" -eq 401 ] || { echo "FAIL: $planted of the 401 links planted: nothing was tried"; status=1; }
"$bin" -q --mark3 "" "$sticky/book.txt" || { echo "FAIL: the run in the sticky folder failed"; status=1; }
if [ -n "$(ls -A "$work/home")" ]; then
  echo "FAIL: written into the planted links' target"; status=1
fi
[ "$(pieces "$sticky/book分割数据")" -eq 3001 ] || { echo "FAIL: the sticky run's tree is not whole"; status=1; }
echo "attacker: sticky folder: $planted planted links, nothing written through them"
[ $status -eq 0 ] && echo "attacker: OK"
exit $status
