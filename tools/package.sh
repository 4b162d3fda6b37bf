#!/usr/bin/env bash
# Builds the Debian packages and installs them: installs what the build needs when it is
# missing, builds the package preset (release, hardened, with the window), makes
# build-package/filefg_<version>_<arch>.deb (the command line) and
# build-package/filefg-gui_<version>_<arch>.deb (the window), checks both with lintian
# (errors fail), then installs both with their dependencies through apt-get.
#   tools/package.sh [--no-install]     (FILEFG_JOBS: build jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
install=1
case "${1:-}" in
  "") ;;
  --no-install) install=0 ;;
  *) echo "usage: tools/package.sh [--no-install]" >&2; exit 2 ;;
esac
tools/deps.sh package
source tools/lib.sh

configure package
cmake --build --preset package -j"$jobs" >build-logs/build-package.log 2>&1 ||
  { tail -40 build-logs/build-package.log >&2; exit 1; }
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >../build-logs/cpack.log 2>&1) ||
  { cat build-logs/cpack.log >&2; exit 1; }
debs=(build-package/filefg_*.deb build-package/filefg-gui_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "package.sh: cpack made no $deb" >&2; exit 1; }
done

# lintian as root warns that it should not run as root; its checks are the same.
echo "lintian:"
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" 2>&1 |
  grep -v 'running with root privileges is not recommended' || [ "${PIPESTATUS[0]}" -eq 0 ] ||
  { echo "package.sh: lintian found errors" >&2; exit 1; }
ls -l "${debs[@]}"

if [ $install -eq 1 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${debs[@]/#/./}" >/dev/null
  dpkg-query -W -f='installed: ${Package} ${Version}\n' filefg filefg-gui
fi
