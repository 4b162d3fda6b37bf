#!/usr/bin/env bash
# Builds the fuzz preset (with every core, or FILEFG_JOBS) and runs every fuzz target for
# SECONDS seconds each (default 30), as many at once as there are jobs: each first replays
# its seed corpus and what earlier runs found, then fuzzes. CI runs it for a few seconds a target; longer
# runs are for developers. Prints executions and findings per target; exits non-zero when
# any target crashed, leaked or timed out. Crash inputs are kept in build-fuzz/findings/<target>/.
#   fuzz/run.sh [SECONDS] [TARGET...]     (FUZZ_NO_BUILD=1: skip the build)
set -u
cd "$(dirname "$0")/.."
source tools/lib.sh
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_markmatch fuzz_mark3 fuzz_numbering fuzz_names fuzz_loader fuzz_run)

if [ -z "${FUZZ_NO_BUILD:-}" ]; then  # set it to run what is already built
  configure fuzz || exit 2
  cmake --build --preset fuzz -j"$jobs" --target "${targets[@]}" >build-logs/build-fuzz.log 2>&1 ||
    { grep -E 'error|FAILED' build-logs/build-fuzz.log | head -20; exit 2; }
fi

# fuzz_one TARGET: one target's run; its exit status is the fuzzer's.
fuzz_one() {
  local t=$1 work=build-fuzz/corpus-work/$1 findings=build-fuzz/findings/$1 max_len=1024
  mkdir -p "$work" "$findings"
  [ "$t" = fuzz_run ] && max_len=4096
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build-fuzz/bin/$t "$work" "fuzz/corpus/$t" -max_total_time="$seconds" -max_len=$max_len \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"build-fuzz/logs/$t.log" 2>&1
}

mkdir -p build-fuzz/logs
marker=$(mktemp) # findings of this run are the files newer than this
pids=()
for t in "${targets[@]}"; do
  fuzz_one "$t" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
done

status=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=build-fuzz/logs/$t.log
  rc=0
  wait "${pids[$i]}" || rc=$?
  execs=$(grep -m1 'stat::number_of_executed_units' "$log" | awk '{print $2}')
  found=$(find "build-fuzz/findings/$t" -type f -newer "$marker" | wc -l)
  printf '%-16s %ss  executions: %s  findings: %s  (exit %s, log %s)\n' \
    "$t" "$seconds" "${execs:-?}" "$found" "$rc" "$log"
  if [ $rc -ne 0 ]; then
    status=1
    # The target's own complaint is the line before the sanitizer's report.
    grep -m1 -B1 -E '==[0-9]+== ?ERROR|runtime error' "$log" | sed 's/^/    /'
    grep -m1 -E '^SUMMARY' "$log" | sed 's/^/    /'
  fi
done
rm -f "$marker"
exit $status
