#!/usr/bin/env bash
# Builds the Debian package twice from scratch and compares the two packages byte for byte: first
# in scripts/package.sh's build tree (emptied first), then from a copy of the checkout in another
# folder, without ccache so that the compiler runs again there, as reproducible-builds checks vary
# the build path. When they differ, it says which members of the package and which files in it
# differ, and which programs differ only in their build id. The first package stays in the build
# tree. It takes about 45 s on six cores with a cold ccache (each build about 20 s).
#
# Usage: scripts/reproducible_check.sh [--arch arm64|armhf]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-package${2:+-$2}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The second build's checkout: the committed tree and what is changed in it, never a build tree.
elsewhere=$out/elsewhere/sonimet-source
mkdir -p "$elsewhere"
tar --exclude='./build*' --exclude='./.git' -cf - . | tar -xf - -C "$elsewhere"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null ||
  dpkg-parsechangelog -l packaging/changelog -STimestamp)}

for run in first second; do
  start=$SECONDS
  if [ "$run" = first ]; then
    rm -rf "$build"
    tree=.
  else
    export CCACHE_DISABLE=1
    tree=$elsewhere
  fi
  deb=$(cd "$tree" && bash scripts/package.sh "$@" "$build" 2>"$out/$run.err" |
    tee "$out/$run.log" | tail -n1) || {
    cat "$out/$run.log" "$out/$run.err"
    echo "FAIL: scripts/package.sh failed on the $run build" >&2
    exit 1
  }
  cp "$deb" "$out/$run.deb"
  echo "$run build: $(basename "$deb"), $((SECONDS - start)) s"
done

if cmp -s "$out/first.deb" "$out/second.deb"; then
  echo "ok: the two builds are the same bytes ($(sha256sum <"$out/first.deb" | cut -c1-16)...)"
  exit 0
fi
echo "FAIL: the two builds differ" >&2
for run in first second; do
  mkdir -p "$out/$run"
  (cd "$out/$run" && ar x "../$run.deb" && mkdir data control &&
    tar -xf data.tar.* -C data && tar -xf control.tar.* -C control)
  (cd "$out/$run" && sha256sum debian-binary control.tar.* data.tar.* >"../$run.members")
done
diff "$out/first.members" "$out/second.members" || true
diff -r "$out/first/control" "$out/second/control" || true
diff -rq "$out/first/data" "$out/second/data" || true
(cd "$out/first" && tar -tvf data.tar.*) >"$out/first.list"
(cd "$out/second" && tar -tvf data.tar.*) >"$out/second.list"
diff "$out/first.list" "$out/second.list" | head -20 || true
# A program that differs only in its build id differs in the debug information it was linked
# with, which stripping removed: look for paths or flags there (readelf --debug-dump=info on the
# unstripped programs; the first build's stay in its build tree).
for program in "$out"/first/data/usr/bin/*; do
  other=$out/second/data/usr/bin/$(basename "$program")
  if [ ! -f "$other" ] || cmp -s "$program" "$other"; then continue; fi
  if ! objcopy --remove-section=.note.gnu.build-id "$program" "$out/first.id-less" 2>/dev/null ||
    ! objcopy --remove-section=.note.gnu.build-id "$other" "$out/second.id-less" 2>/dev/null; then
    continue
  fi
  if cmp -s "$out/first.id-less" "$out/second.id-less"; then
    echo "$(basename "$program"): only the build id differs (the debug information linked differed)"
  fi
done
exit 1
