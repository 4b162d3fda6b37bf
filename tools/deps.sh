#!/usr/bin/env bash
# Installs the Debian packages a task needs, when any is missing.
#   tools/deps.sh            the build and every test (tools/test.sh, tools/test-windows.sh,
#                            fuzz/run.sh, tools/format.sh), and the zh_CN.UTF-8 locale that the
#                            command line's message tests read the system's words in
#   tools/deps.sh package    building the Debian packages (tools/package.sh), and lintian
set -euo pipefail
case "${1:-test}" in
  test)
    # The build (ccache speeds up rebuilds in fresh clones), the window, the tests; clang
    # for the sanitizer and fuzz builds and clang-format for the format check; the installed
    # tree's checks (desktop entry, manual pages); the Windows build with its tests under
    # wine, and objdump (binutils) for the DLLs filefg.exe imports; the locales, and
    # util-linux's setpriv and unshare for the hardening scripts; a virtual X screen, a window
    # manager and xdotool to drive the Windows window under wine. zlib (both builds) deflates
    # the EPUB's entries; unzip, Python and epubcheck read the EPUBs the tests write.
    pkgs=(build-essential cmake ninja-build ccache pkg-config libgtest-dev libgmock-dev
          qt6-base-dev qt6-translations-l10n clang libclang-rt-14-dev clang-format tree
          fonts-noto-cjk desktop-file-utils man-db dpkg-dev file binutils
          zlib1g-dev libz-mingw-w64-dev unzip python3 epubcheck
          g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 locales util-linux
          xvfb openbox xdotool x11-apps x11-utils imagemagick)
    locale=zh_CN.UTF-8 ;;
  package)
    # The release build with the window, and what cpack's Debian generator runs: dpkg-shlibdeps
    # (dpkg-dev), file, strip (binutils, in build-essential), gzip for the manual pages.
    pkgs=(build-essential cmake ninja-build pkg-config qt6-base-dev zlib1g-dev dpkg-dev file
          gzip lintian)
    locale="" ;;
  *) echo "usage: tools/deps.sh [test|package]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# Another install under way (a second lane, the system's own updates) is waited for.
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}" >/dev/null
fi

# The locale, generated when missing: its line in /etc/locale.gen is turned on (or added),
# then locale-gen makes it. `locale -a` spells it in lower case without the dash.
if [ -n "$locale" ]; then
  spelled="${locale%%.*}.$(echo "${locale#*.}" | tr 'A-Z' 'a-z' | tr -d '-')"
  if ! locale -a 2>/dev/null | grep -qx "$spelled"; then
    echo "generating the $locale locale" >&2
    line="$locale ${locale#*.}"
    if grep -q "^# *$line\$" /etc/locale.gen; then
      $sudo sed -i "s/^# *$line\$/$line/" /etc/locale.gen
    elif ! grep -q "^$line\$" /etc/locale.gen; then
      echo "$line" | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen >/dev/null
    locale -a | grep -qx "$spelled" || { echo "tools/deps.sh: $locale was not made" >&2; exit 1; }
  fi
fi
