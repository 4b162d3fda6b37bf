#!/usr/bin/env bash
# Builds filefg, splits the bundled sample book and shows the tree it wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh
source tools/lib.sh
configure dev
cmake --build --preset dev -j"$jobs" --target filefg
work=build/sample
rm -rf "$work" && mkdir -p "$work"
cp samples/qinghe-shanji.txt "$work/"
build/bin/filefg "$work/qinghe-shanji.txt"
tree --noreport --charset=utf-8 "$work/qinghe-shanji分割数据"
