#!/usr/bin/env bash
# The Windows downloads: builds the windows preset's two programs (filefg-gui.exe, the
# window, and filefg.exe, the command line), strips them, and makes
#   build-windows/dist/filefg-<version>-win64-setup.exe   the setup program (NSIS)
#   build-windows/dist/filefg-<version>-win64.zip         the two programs and 使用说明.txt
# With --check it then installs the setup program under wine into a prefix of its own
# (build-windows/wine-setup), checks that the programs, the Start-menu entry and the "Open
# with" entry are there and that filefg.exe runs, uninstalls it and checks that all of it
# is gone. Needs makensis (Debian: nsis) and zip. FILEFG_JOBS sets the build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
check=0
[ "${1:-}" = --check ] && check=1
source tools/lib.sh
for tool in makensis zip x86_64-w64-mingw32-strip; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (Debian: nsis, zip, binutils-mingw-w64-x86-64)" >&2; exit 1; }
done

configure windows
cmake --build --preset windows -j"$jobs" --target filefg filefg-gui
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
dist=build-windows/dist
stage=$dist/filefg-$version
rm -rf "$dist"
mkdir -p "$stage"
for exe in filefg filefg-gui; do
  x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "build-windows/bin/$exe.exe"
done
# The notes with Windows' line ends and a byte-order mark, so that every Notepad reads them
# as UTF-8.
{ printf '\xef\xbb\xbf'; sed 's/$/\r/' dist/windows/使用说明.txt; } >"$stage/使用说明.txt"

zip_file=$dist/filefg-$version-win64.zip
(cd "$dist" && zip -qr -X "filefg-$version-win64.zip" "filefg-$version")
setup=$dist/filefg-$version-win64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DBIN="$PWD/$stage" \
  -DDOC="$PWD/$stage/使用说明.txt" -DICON="$PWD/dist/filefg.ico" -DOUT="$PWD/$setup" \
  dist/windows/filefg.nsi
for f in "$stage"/*.exe "$zip_file" "$setup"; do
  echo "$(stat -c %s "$f") bytes  $f"
done
[ $check -eq 1 ] || exit 0

# Installed and uninstalled under wine, in a prefix of its own.
export WINEPREFIX="$PWD/build-windows/wine-setup" WINEDEBUG=-all LC_ALL=C.UTF-8
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=$(command -v wine)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -d "$WINEPREFIX/drive_c" ] || "$wine" cmd /c exit >/dev/null 2>&1 || true
drive_c=$WINEPREFIX/drive_c
installed="$drive_c/Program Files/filefg"
link="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/青禾文件分割器.lnk"
open_with='HKLM\Software\Classes\Applications\filefg-gui.exe\shell\open\command'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\filefg'
status=0
expect() {  # expect WHAT yes|no TEST...
  local what=$1 want=$2
  shift 2
  if "$@" >/dev/null 2>&1; then got=yes; else got=no; fi
  if [ "$got" = "$want" ]; then
    echo "  $what: $([ "$want" = yes ] && echo there || echo gone)"
  else
    echo "  $what: $([ "$want" = yes ] && echo MISSING || echo STILL THERE)" >&2
    status=1
  fi
}
look() {  # look yes|no
  expect "filefg-gui.exe" "$1" test -f "$installed/filefg-gui.exe"
  expect "filefg.exe" "$1" test -f "$installed/filefg.exe"
  expect "使用说明.txt" "$1" test -f "$installed/使用说明.txt"
  expect "Start-menu entry 青禾文件分割器" "$1" test -f "$link"
  expect "Open with for .txt" "$1" "$wine" reg query "$open_with"
  expect "uninstaller entry" "$1" "$wine" reg query "$uninstall_key"
}
echo "setup under wine:"
"$wine" "$setup" /S
"$wineserver" -w 2>/dev/null || true
look yes
expect "filefg.exe --version runs" yes "$wine" "$installed/filefg.exe" --version
echo "uninstall under wine:"
"$wine" "$installed/uninstall.exe" /S
sleep 2  # the uninstaller runs from a copy of itself, which it starts and leaves
"$wineserver" -w 2>/dev/null || true
look no
expect "the folder Program Files/filefg" no test -d "$installed"
exit $status
