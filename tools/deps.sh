#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail
# The last line: the installed tree's checks (desktop entry, manual pages), the Debian
# package, and the Windows build with its tests under wine.
pkgs=(build-essential cmake pkg-config libgtest-dev libgmock-dev qt6-base-dev
      qt6-translations-l10n clang libclang-rt-14-dev tree fonts-noto-cjk
      desktop-file-utils man-db dpkg-dev file g++-mingw-w64-x86-64-posix wine64)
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
