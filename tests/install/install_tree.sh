#!/usr/bin/env bash
# Installs the build into a staging folder (DESTDIR, prefix /usr) and checks that exactly
# the expected files arrive, that the component cli (the Debian package filefg) holds
# nothing of the window, that the desktop entry validates, and that the manual pages render
# without a warning.
# usage: install_tree.sh BUILD_DIR WITH_GUI(0|1)
set -euo pipefail
build=$1 with_gui=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

cli=(
  usr/bin/filefg
  usr/share/bash-completion/completions/filefg
  usr/share/doc/filefg/README.md
  usr/share/doc/filefg/changelog.Debian.gz
  usr/share/doc/filefg/copyright
  usr/share/man/man1/filefg.1.gz
)
gui=(
  usr/bin/filefg-gui
  usr/share/applications/filefg.desktop
  usr/share/doc/filefg-gui/changelog.Debian.gz
  usr/share/doc/filefg-gui/copyright
  usr/share/icons/hicolor/128x128/apps/filefg.png
  usr/share/icons/hicolor/scalable/apps/filefg.svg
  usr/share/man/man1/filefg-gui.1.gz
)

# same_files WHAT FILE...: the staging folder holds exactly these files.
same_files() {
  local what=$1 got want
  shift
  got=$(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
  want=$(printf '%s\n' "$@" | LC_ALL=C sort)
  if [ "$got" != "$want" ]; then
    echo "$what: installed files differ from the expected list (- expected, + installed):"
    diff <(echo "$want") <(echo "$got") || true
    exit 1
  fi
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr --component cli >/dev/null
same_files "component cli" "${cli[@]}"
rm -rf "${stage:?}"/*

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
expected=("${cli[@]}")
[ "$with_gui" = 1 ] && expected+=("${gui[@]}")
same_files "all components" "${expected[@]}"
echo "installed, as expected:"
printf '%s\n' "${expected[@]}" | LC_ALL=C sort

[ -x "$stage/usr/bin/filefg" ] || { echo "usr/bin/filefg is not executable"; exit 1; }
"$stage/usr/bin/filefg" --version

status=0
for page in "$stage"/usr/share/man/man1/*.1.gz; do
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
# The copyright file is in the machine-readable format, the changelog names this version.
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
  "$stage/usr/share/doc/filefg/copyright" || { echo "copyright: no Format line"; status=1; }
version=$("$stage/usr/bin/filefg" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+' | head -1)
zcat "$stage/usr/share/doc/filefg/changelog.Debian.gz" | head -1 | grep -q "^filefg ($version-" ||
  { echo "changelog.Debian: the first entry is not of version $version"; status=1; }
exit $status
