#!/usr/bin/env bash
# Builds the Debian package sonimet_<version>_<arch>.deb from this checkout, in a build tree of its
# own (build-package/, or build-package-<arch>/ with --arch, or BUILD_DIR) with Debian's hardening
# flags, then checks it: desktop-file-validate on the desktop entry, appstreamcli (pedantic) on
# the AppStream metadata and lintian (pedantic) on the package. Any error from them fails the
# script; their warnings are printed. The package is left in the build tree and its path is the
# last line printed.
#
# The same checkout gives the same bytes: file times in the package, the compressed manual pages
# and changelog, and Qt's resources are all stamped with SOURCE_DATE_EPOCH, which is the time of
# the last commit (or of the changelog's first entry outside git) unless already set.
#
# --arch arm64 (64-bit Raspberry Pi OS) or armhf (32-bit) cross-builds the whole program for that
# Debian architecture through multiarch: scripts/setup.sh --arch installs the cross compiler and
# the libraries' development packages for it, cmake/debian_cross.cmake points CMake at them.
#
# Usage: scripts/package.sh [--arch arm64|armhf] [BUILD_DIR]
# It builds with as many jobs as there are cores, or CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."

arch=
if [ "${1:-}" = --arch ]; then
  arch=${2:?"--arch needs arm64 or armhf"}
  shift 2
fi
case $arch in
  "") triplet= ;;
  arm64) triplet=aarch64-linux-gnu ;;
  armhf) triplet=arm-linux-gnueabihf ;;
  *) echo "package: --arch takes arm64 or armhf, not '$arch'" >&2; exit 2 ;;
esac
build=${1:-build-package${arch:+-$arch}}

if [ -n "$arch" ]; then bash scripts/setup.sh --arch "$arch"; else bash scripts/setup.sh; fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  if git rev-parse --git-dir >/dev/null 2>&1; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -STimestamp)
  fi
fi
export SOURCE_DATE_EPOCH
echo "== SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC)"

# Debian's hardening and optimisation flags, as a Debian build of the package would use; for the
# target architecture when cross-building (dpkg-buildflags and dpkg-shlibdeps read DEB_HOST_ARCH).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cross=()
if [ -n "$arch" ]; then
  export DEB_HOST_ARCH=$arch
  cross=(-DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/debian_cross.cmake" -DSONIMET_CROSS_TRIPLET="$triplet"
         -DSONIMET_DEB_ARCH="$arch")
fi
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
# With a base_dir (set to share one cache between checkouts) ccache hands the compiler relative
# paths, which no -ffile-prefix-map reaches: the debug information, and so the build id that the
# stripped programs keep, would then depend on ccache's settings and differ from a build without
# it. The package's compiles get their paths as CMake writes them; ccache still caches them.
export CCACHE_BASEDIR=
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "${cross[@]}" \
  -DSONIMET_BUILD_TESTS=OFF -DSONIMET_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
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
echo "== appstreamcli validate --no-net --pedantic"
appstreamcli validate --no-net --pedantic "$root"/usr/share/metainfo/*.metainfo.xml || status=1
echo "== lintian --pedantic"
# Errors give lintian a non-zero status; warnings, infos and pedantic notes are listed.
lintian --pedantic --display-info --fail-on error "$deb" || status=1

echo "== control"
dpkg-deb --field "$deb"
[ "$status" -eq 0 ] || { echo "package: the checks above found errors" >&2; exit 1; }
realpath "$deb"
