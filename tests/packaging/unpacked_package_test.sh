#!/usr/bin/env bash
# Makes the Debian package from a built tree with cpack, unpacks it into a scratch root with
# dpkg-deb -x and checks what a desktop, a software centre and a user of the package meet: every
# file in its place, icons at their sizes, dependencies found by dpkg-shlibdeps, metadata and
# manual pages that their checkers accept, and the analyser running from the unpacked root.
#
# Usage: unpacked_package_test.sh CPACK BUILD_DIR SCRATCH_DIR VERSION APP_ID
# Exits 77 (skipped) with the reason when a packaging tool is missing.
set -euo pipefail
cpack=$1 build=$2 scratch=$3 version=$4 app_id=$5

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || {
    echo "SKIP: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  }
done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$scratch"
mkdir -p "$scratch"
# gzip rather than the release's xz: the same contents at half the cost, on every test run.
(cd "$build" && "$cpack" -G DEB -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip -B "$scratch" \
  >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"
  echo "FAIL: cpack could not make the package"
  exit 1
}
deb=$scratch/sonimet_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$scratch"; echo "FAIL: no $deb"; exit 1; }

root=$scratch/root
dpkg-deb -x "$deb" "$root"

expected=(
  usr/bin/sonimet
  usr/bin/sonimet-analyse
  "usr/share/applications/$app_id.desktop"
  "usr/share/metainfo/$app_id.metainfo.xml"
  usr/share/icons/hicolor/scalable/apps/sonimet.svg
  usr/share/man/man1/sonimet.1.gz
  usr/share/man/man1/sonimet-analyse.1.gz
  usr/share/doc/sonimet/copyright
  usr/share/doc/sonimet/changelog.gz
  usr/share/doc/sonimet/README.md
)
sizes=(16 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/sonimet.png"); done
for file in "${expected[@]}"; do
  [ -s "$root/$file" ] || fail "missing from the package: /$file"
done

# A PNG's width and height are the big-endian words at bytes 16 and 20.
for size in "${sizes[@]}"; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/sonimet.png
  [ -f "$png" ] || continue
  read -r -a b < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
  height=$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
  [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] ||
    fail "the ${size}x${size} icon is ${width}x${height}"
done

# The libraries the programs link come from dpkg-shlibdeps, the plugins from the build.
depends=$(dpkg-deb --field "$deb" Depends)
for package in libqt6widgets6 libpulse0 libsndfile1 libsamplerate0 qt6-qpa-plugins libqt6svg6 \
  fonts-liberation2; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
    fail "Depends lacks $package: $depends"
done

desktop-file-validate "$root/usr/share/applications/$app_id.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo launches another desktop id"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$app_id.metainfo.xml" ||
  fail "the metainfo has no release $version"

# The manual pages format without a warning from groff.
if command -v groff >/dev/null; then
  for page in sonimet sonimet-analyse; do
    warnings=$(gzip -dc "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1) ||
      fail "groff cannot format $page.1"
    [ -z "$warnings" ] || fail "groff warns on $page.1: $warnings"
  done
else
  echo "note: groff is missing, the manual pages were not formatted"
fi

# One licence everywhere it is stated: the copyright file (machine-readable), the AppStream
# metadata and both programs' --version.
copyright=$root/usr/share/doc/sonimet/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -qx 'License: GPL-3+' "$copyright" || fail "the copyright file does not grant GPL-3+"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$root/usr/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo's project_license is not GPL-3.0-or-later"

output=$("$root/usr/bin/sonimet-analyse" --version) || fail "the unpacked sonimet-analyse failed"
[ "$(head -n1 <<<"$output")" = "sonimet-analyse $version" ] || fail "--version printed '$output'"
for program in sonimet sonimet-analyse; do
  licence=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/$program" --version | grep '^License') ||
    fail "$program --version names no licence"
  [[ $licence == "License GPL-3.0-or-later:"* ]] || fail "$program --version: $licence"
done
output=$(head -n1 <<<"$output")

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed; package contents:"
  dpkg-deb -c "$deb"
  exit 1
fi
echo "ok: $(basename "$deb") unpacked; sonimet-analyse --version printed '$output'"
