#!/usr/bin/env bash
# The batch: 20 books of the corpus's size split in one command, -j 1 (one after the other)
# against -j 4 (four at once), on four cores (taskset), median of BENCH_RUNS rounds of both
# after one warm-up, the outputs removed (and synced) before every run.
#   bench/batch.sh [FOLDER]    (the corpus: FILEFG_CORPUS, or shared/corpus beside the project)
# The books are the corpus's *.txt, taken in turn until there are 20 (copied into
# $BENCH_DIR/batch); without a corpus, bench-gen's gbk-10 twenty times.
#   BENCH_DIR, BENCH_RUNS, BENCH_BUILD_DIR as for bench/run.sh; BENCH_BATCH_OPTS: more options
#   for both runs (default --auto).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BENCH_DIR=${BENCH_DIR:-/tmp/filefg-bench}
BENCH_RUNS=${BENCH_RUNS:-5}
BUILD=${BENCH_BUILD_DIR:-$ROOT/build-release}
FILEFG=$BUILD/bin/filefg
OPTS=${BENCH_BATCH_OPTS:---auto}
corpus=${1:-${FILEFG_CORPUS:-$ROOT/../shared/corpus}}
[[ -x $FILEFG ]] || { echo "batch: no $FILEFG (build the release preset first)" >&2; exit 2; }

dir=$BENCH_DIR/batch
rm -rf "$dir"
mkdir -p "$dir"
books=()
for b in "$corpus"/*.txt; do [[ -f $b ]] && books+=("$b"); done
if ((${#books[@]} == 0)); then
  "$BUILD/bin/bench-gen" gbk-10 "$dir/gen.txt"
  books=("$dir/gen.txt")
fi
for ((k = 0; k < 20; k++)); do
  b=${books[k % ${#books[@]}]}
  cp "$b" "$dir/$(printf '%02d' "$k")-$(basename "$b")"
done
rm -f "$dir/gen.txt"
total=$(du -cb "$dir"/*.txt | tail -1 | cut -f1)

cores=0-3
clean() { find "$dir" -mindepth 1 -maxdepth 1 ! -name '*.txt' -exec rm -rf {} + && sync; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
declare -A times
for ((round = 0; round <= BENCH_RUNS; round++)); do
  for j in 1 4; do
    clean
    t0=$EPOCHREALTIME
    # shellcheck disable=SC2086
    taskset -c $cores "$FILEFG" -q -j $j $OPTS "$dir" || { echo "batch: -j $j failed" >&2; exit 1; }
    t1=$EPOCHREALTIME
    ((round > 0)) && times[$j]+="$(calc %.6f "$t1 - $t0") "
  done
done
clean
t1=$(tr ' ' '\n' <<<"${times[1]}" | grep . | median)
t4=$(tr ' ' '\n' <<<"${times[4]}" | grep . | median)
printf 'batch of 20 books (%.1f MiB, filefg -q %s), cores %s, load %s at the end\n' \
  "$(calc %.6f "$total / 1048576")" "$OPTS" "$cores" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '  -j 1: %.3f s   -j 4: %.3f s   speed-up %.2f x\n' "$t1" "$t4" "$(calc %.4f "$t1 / $t4")"
if awk "BEGIN { exit !($t1 >= 2.5 * $t4) }"; then
  echo "PASS  -j 4 at least 2.5 x faster than -j 1"
else
  echo "FAIL  -j 4 at least 2.5 x faster than -j 1"
fi
