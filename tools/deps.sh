#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing.
#   tools/deps.sh            the build and every test (tools/test.sh, tools/test-windows.sh,
#                            fuzz/run.sh, tools/format.sh)
#   tools/deps.sh package    building the Debian packages (tools/package.sh), and lintian
set -euo pipefail
case "${1:-test}" in
  test)
    # The build (ccache speeds up rebuilds in fresh clones), the window, the tests; clang
    # for the sanitizer and fuzz builds and clang-format for the format check; the installed
    # tree's checks (desktop entry, manual pages); the Windows build with its tests under wine.
    pkgs=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
          qt6-base-dev qt6-translations-l10n clang libclang-rt-14-dev clang-format tree
          fonts-noto-cjk desktop-file-utils man-db dpkg-dev file
          g++-mingw-w64-x86-64-posix wine64) ;;
  package)
    # The release build with the window, and what cpack's Debian generator runs: dpkg-shlibdeps
    # (dpkg-dev), file, strip (binutils, in build-essential), gzip for the manual pages.
    pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev dpkg-dev file gzip lintian) ;;
  *) echo "usage: tools/deps.sh [test|package]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
