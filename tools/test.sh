#!/usr/bin/env bash
# Builds and runs every test: the dev build (GCC: the engine, the command line, the window
# and all their tests), then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (Clang, window included), then under ThreadSanitizer (GCC) the tests that start the
# engine's one thread, the background writer: those of the writer, of runs (the run, the
# preview, the user's files, the output tree, bad sources and outputs, run properties) and
# of the command line (CMakePresets.json lists them). Warnings are errors in all three. Build trees are reused where they exist, and compiled through ccache
# when it is installed, so a second run compiles only what changed.
#   tools/test.sh [PRESET...]      (default: dev asan tsan; FILEFG_JOBS: build and test jobs)
# Every preset is built and tested even when an earlier one failed; the exit status is 1 when
# any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh || exit 1
source tools/lib.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(dev asan tsan)

# ThreadSanitizer (GCC 12) cannot map its shadow memory when the kernel randomises addresses
# with more than 28 bits; its tests then run with randomisation off.
tsan_wrap=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ]; then
  tsan_wrap=(setarch "$(uname -m)" -R)
fi

failed=()
for preset in "${presets[@]}"; do
  start=$SECONDS
  echo "== $preset: configure, build, test"
  wrap=()
  [ "$preset" = tsan ] && wrap=("${tsan_wrap[@]}")
  if configure "$preset" &&
    cmake --build --preset "$preset" -j"$jobs" &&
    "${wrap[@]}" ctest --preset "$preset" -j"$jobs"; then
    echo "== $preset: passed ($((SECONDS - start)) s)"
  else
    echo "== $preset: FAILED ($((SECONDS - start)) s)"
    failed+=("$preset")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "tools/test.sh: failed: ${failed[*]}"; exit 1; }
