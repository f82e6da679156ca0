#!/usr/bin/env bash
# Builds the Debian package (Release, with Debian's hardening flags) in
# build-package/ and prints its path:
#
#   scripts/package.sh            build the .deb
#   scripts/package.sh --check    build it, then run lintian on it and the
#                                 desktop entry and AppStream validators
#
# Install it with:  sudo apt install ./build-package/vellicord_…_amd64.deb
set -euo pipefail
source "$(dirname "$0")/common.sh"

case "${1:-}" in
  ""|--check) ;;
  *) usage; exit 2 ;;
esac

install_missing "${PACKAGES[@]}" "${PACKAGING_PACKAGES[@]}"

DIR="$ROOT/build-package"
# The flags a Debian package is built with: optimised, hardened (bindnow,
# PIE, stack protector, fortified functions), build paths kept out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
use_compiler_cache
cmake -S "$ROOT" -B "$DIR" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELLICORD_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$DIR" -j "$JOBS" >&2
(cd "$DIR" && cpack -G DEB >&2)
DEB="$(ls -t "$DIR"/vellicord_*.deb | head -n 1)"

if [ "${1:-}" = --check ]; then
  echo "== lintian" >&2
  lintian --fail-on error,warning "$DEB" >&2
  EXTRACT="$(mktemp -d)"
  trap 'rm -rf "$EXTRACT"' EXIT
  dpkg-deb -x "$DEB" "$EXTRACT"
  echo "== desktop-file-validate" >&2
  desktop-file-validate "$EXTRACT"/usr/share/applications/*.desktop >&2
  echo "== appstreamcli validate" >&2
  appstreamcli validate --no-net --explain "$EXTRACT"/usr/share/metainfo/*.metainfo.xml >&2
fi
echo "$DEB"
