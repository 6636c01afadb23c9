#!/usr/bin/env bash
# Builds the Debian package sonimet_<version>_<arch>.deb from this checkout, in a build tree of its
# own (build-package/, or $1) with Debian's hardening flags, then checks it: desktop-file-validate
# on the desktop entry, appstreamcli on the AppStream metadata and lintian on the package. Any
# error from them fails the script; their warnings are printed. The package is left in the build
# tree and its path is the last line printed.
#
# Usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=${1:-build-package}

# Debian's hardening and optimisation flags, as a Debian build of the package would use.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DSONIMET_BUILD_TESTS=OFF -DSONIMET_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "$(nproc)"
rm -f "$build"/sonimet_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/sonimet_*.deb)

# The metadata is checked as installed, from the package itself.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
status=0
echo "== desktop-file-validate"
desktop-file-validate "$root"/usr/share/applications/*.desktop || status=1
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || status=1
echo "== lintian"
# Errors give lintian a non-zero status; warnings and infos are listed.
lintian --display-info --fail-on error "$deb" || status=1

echo "== control"
dpkg-deb --field "$deb"
[ "$status" -eq 0 ] || { echo "package: the checks above found errors" >&2; exit 1; }
realpath "$deb"
