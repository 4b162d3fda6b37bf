#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr) and checks that exactly
# the expected files arrive, that the desktop entry validates, and that the manual pages
# render without a warning.
# usage: install_tree.sh BUILD_DIR WITH_GUI(0|1)
set -euo pipefail
build=$1 with_gui=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

expected=(
  usr/bin/filefg
  usr/share/bash-completion/completions/filefg
  usr/share/doc/filefg/README.md
  usr/share/man/man1/filefg.1
)
if [ "$with_gui" = 1 ]; then
  expected+=(
    usr/bin/filefg-gui
    usr/share/applications/filefg.desktop
    usr/share/icons/hicolor/128x128/apps/filefg.png
    usr/share/icons/hicolor/scalable/apps/filefg.svg
    usr/share/man/man1/filefg-gui.1
  )
fi

got=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
want=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$got" != "$want" ]; then
  echo "installed files differ from the expected list (- expected, + installed):"
  diff <(echo "$want") <(echo "$got") || true
  exit 1
fi
echo "installed, as expected:"
echo "$got"

[ -x "$stage/usr/bin/filefg" ] || { echo "usr/bin/filefg is not executable"; exit 1; }
"$stage/usr/bin/filefg" --version

status=0
for page in "$stage"/usr/share/man/man1/*.1; do
  # The way Debian's lintian looks for warnings in a manual page.
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man -l warns about ${page#"$stage"/}:"
    echo "$warnings"
    status=1
  fi
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q NAME ||
    { echo "man -l renders nothing for ${page#"$stage"/}"; status=1; }
done

if [ "$with_gui" = 1 ]; then
  desktop-file-validate "$stage/usr/share/applications/filefg.desktop" || status=1
  grep -qx 'Exec=filefg-gui %f' "$stage/usr/share/applications/filefg.desktop" ||
    { echo "the desktop entry does not pass the file to filefg-gui"; status=1; }
fi
exit $status
