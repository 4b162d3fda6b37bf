#!/usr/bin/env bash
# Runs of one book in separate PID namespaces, where each may be process 1, as in two
# containers sharing a folder: ten pairs started at the same moment must each leave one
# whole tree (never a mix of two) and no hidden folder; a run killed inside its namespace
# must leave nothing that the next run does not remove. Skipped (exit 0, with a one-line
# reason) where `unshare -pf` cannot make a PID namespace here.
#   tests/hardening/containers.sh [BIN]
set -euo pipefail
cd "$(dirname "$0")/../.."
bin=${1:-}
if [ -z "$bin" ]; then
  for b in build/bin/filefg build-release/bin/filefg build-asan/bin/filefg; do
    if [ -x "$b" ]; then bin=$b; break; fi
  done
fi
[ -n "$bin" ] || { echo "containers: no filefg binary: build a preset first" >&2; exit 2; }
bin=$(readlink -f "$bin")
if ! why=$(unshare -pf --mount-proc --kill-child true 2>&1); then
  echo "containers: SKIPPED: unshare -pf cannot make a PID namespace here (${why:-no reason given})" | head -1
  exit 0
fi
# --kill-child: the namespace's process 1 dies with unshare, and every process in it then.
in_container() { unshare -pf --mount-proc --kill-child "$@"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/filefg-pidns-XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 - "$work/book.txt" <<'PY'
import sys
para = "天下大势，分久必合，合久必分。".encode("gbk")
with open(sys.argv[1], "wb") as f:
    f.write("书\r\n////\r\n".encode("gbk"))
    for v in range(1, 21):
        f.write(("第%d卷\r\n" % v).encode("gbk"))
        for c in range(1, 101):
            f.write(("第%d章\r\n" % c).encode("gbk") + para + b"\r\n" + para + b"\r\n")
PY
# A larger book (36 MB, 4,000 chapters) for the run that is killed: its pieces take long
# enough to write (a tenth of a second and more) that the kill lands while its hidden
# folder is there.
python3 - "$work/slow.txt" <<'PY'
import sys
para = "天下大势，分久必合，合久必分。".encode("gbk") * 300
with open(sys.argv[1], "wb") as f:
    for v in range(1, 41):
        f.write(("第%d卷\r\n" % v).encode("gbk"))
        for c in range(1, 101):
            f.write(("第%d章\r\n" % c).encode("gbk") + para + b"\r\n")
PY
book="$work/book.txt"
out="$work/book分割数据"
digest() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 -r sha256sum); }
leftovers() { find "$work" -maxdepth 1 -name ".${1:-book}分割数据.*" | wc -l; }

status=0
# Both runs see themselves as process 1.
in_container sh -c 'echo $$' | grep -qx 1 || { echo "FAIL: the namespace's first process is not 1"; status=1; }
"$bin" -q --mark3 "" "$book"
want=$(digest "$out")
files=$(find "$out" -type f | wc -l)
for pair in $(seq 1 10); do
  rc1=0 rc2=0
  in_container "$bin" -q --mark3 "" "$book" 2>"$work/e1" & p1=$!
  in_container "$bin" -q --mark3 "" "$book" 2>"$work/e2" & p2=$!
  wait $p1 || rc1=$?
  wait $p2 || rc2=$?
  got=$(digest "$out")
  if [ "$got" != "$want" ]; then
    echo "FAIL: pair $pair: the tree is not one run's whole tree ($(find "$out" -type f | wc -l) files, $files wanted)"
    status=1
  fi
  if [ "$(leftovers)" -ne 0 ]; then
    echo "FAIL: pair $pair: hidden folders left:"; find "$work" -maxdepth 1 -name '.book分割数据.*'; status=1
  fi
  for rc in $rc1 $rc2; do
    [ "$rc" -eq 0 ] || grep -q . "$work/e1" "$work/e2" || { echo "FAIL: pair $pair: a run failed without a word"; status=1; }
  done
done
echo "containers: 10 pairs of runs in separate PID namespaces: one whole tree each time, nothing left"

# A run killed inside its namespace (the namespace's process 1 goes, and every process in
# it): its hidden folder stays until the next run, which removes it. The kill must land while
# the run is writing: tried again, up to five times, when the run finished first.
slow="$work/slow.txt"
"$bin" -q --mark3 "" "$slow"
want_slow=$(digest "$work/slow分割数据")
caught=0
for attempt in 1 2 3 4 5; do
  # unshare itself, not a shell function around it: $! is then unshare's process id.
  unshare -pf --mount-proc --kill-child "$bin" -q --mark3 "" --no-number "$slow" & killed=$!
  for _ in $(seq 1 1000); do
    [ "$(find "$work" -maxdepth 1 -name '.slow分割数据.partial-*' | wc -l)" -gt 0 ] && break
    sleep 0.002
  done
  kill -KILL $killed 2>/dev/null || true
  wait $killed 2>/dev/null || true
  # The run inside goes when unshare does; it is waited for (two seconds at most).
  for _ in $(seq 1 200); do
    pgrep -f -- "--no-number $slow" >/dev/null || break
    sleep 0.01
  done
  if pgrep -f -- "--no-number $slow" >/dev/null; then
    echo "FAIL: the run in the killed namespace is still running"; status=1; break
  fi
  [ "$(leftovers slow)" -gt 0 ] && { caught=1; break; }
done
left=$(leftovers slow)
if [ $caught -eq 1 ]; then
  [ "$(digest "$work/slow分割数据")" = "$want_slow" ] ||
    { echo "FAIL: the killed run changed the previous output"; status=1; }
  "$bin" -q --mark3 "" "$slow" || { echo "FAIL: the run after the killed one failed"; status=1; }
  if [ "$(leftovers slow)" -ne 0 ]; then
    echo "FAIL: the killed run's hidden folders were not removed:"; find "$work" -maxdepth 1 -name '.slow分割数据.*'; status=1
  fi
  [ "$(digest "$work/slow分割数据")" = "$want_slow" ] || { echo "FAIL: the run after the killed one left another tree"; status=1; }
  echo "containers: a run killed in its namespace (attempt $attempt) left $left hidden names; the next run removed them"
else
  echo "FAIL: five runs finished before the kill: no killed run was tried"; status=1
fi
[ $status -eq 0 ] && echo "containers: OK"
exit $status
