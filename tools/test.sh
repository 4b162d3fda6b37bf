#!/usr/bin/env bash
# Configures and builds from scratch, runs every test, then the same tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
jobs=$(nproc)
cmake --preset dev --fresh >/dev/null
cmake --build --preset dev -j"$jobs"
ctest --preset dev -j"$jobs"
cmake --preset asan --fresh >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
