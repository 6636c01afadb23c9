#!/usr/bin/env bash
# Cross-builds the Debian package for a Raspberry Pi's architecture (scripts/package.sh --arch),
# unpacks it, and runs its sonimet-analyse under qemu-user on recordings of every kind the
# analyser reads, with each output form; standard output, standard error and exit status must be
# the same, byte for byte, as those of this machine's package. The packaged sonimet's --version
# and --help must match too (they need no display).
#
# Usage: scripts/cross_package_test.sh [arm64|armhf]   (default arm64)
# The x86-64 package is $SONIMET_NATIVE_DEB, or build-package/'s, made first (scripts/package.sh)
# when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-arm64}
case $arch in
  arm64) qemu=qemu-aarch64 ;;
  armhf) qemu=qemu-arm ;;
  *) echo "cross_package_test: arm64 or armhf, not '$arch'" >&2; exit 2 ;;
esac
start=$SECONDS
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== package for $arch"
cross_deb=$(bash scripts/package.sh --arch "$arch" | tail -n1)
echo "   $cross_deb, $((SECONDS - start)) s"
native_deb=${SONIMET_NATIVE_DEB:-$(ls build-package/sonimet_*_"$(dpkg --print-architecture)".deb 2>/dev/null || true)}
if [ -z "$native_deb" ]; then
  echo "== package for $(dpkg --print-architecture), for the reference output"
  native_deb=$(bash scripts/package.sh | tail -n1)
fi
dpkg-deb -x "$cross_deb" "$work/cross"
dpkg-deb -x "$native_deb" "$work/native"
if command -v file >/dev/null; then file "$work"/cross/usr/bin/sonimet*; fi

# Recordings: steady tones, a harmonic-rich one for --assist, noise, a glide, another rate and
# stereo (resampled), FLAC, Ogg Vorbis and raw samples.
fixtures=$work/fixtures
mkdir -p "$fixtures"
(
  cd "$fixtures"
  sox -R -n -r 44100 -b 16 -c 1 a440.wav synth 2 sine 440
  sox -R -n -r 44100 -b 16 -c 1 low_e.wav synth 2 sine 82.41 gain -30
  sox -R -n -r 44100 -b 16 -c 1 sawtooth_c2.wav synth 2 sawtooth 65.41
  sox -R -n -r 44100 -b 16 -c 1 loud.wav synth 1 square 220
  sox -R -n -r 44100 -b 16 -c 1 noise.wav synth 1 whitenoise gain -10
  sox -R -n -r 44100 -b 16 -c 1 glide.wav synth 3 sine 30:5000
  sox -R -n -r 48000 -b 24 -c 2 stereo_48k.flac synth 2 sine 329.63 sine 331
  sox -R -n -r 22050 -c 1 tone.ogg synth 2 sine 196
  sox -R -n -r 44100 -b 16 -c 1 -e signed -t raw tone.raw synth 1 sine 1000
)
files=(a440.wav low_e.wav sawtooth_c2.wav loud.wav noise.wav glide.wav stereo_48k.flac tone.ogg)
runs=(
  ""
  "--json"
  "--summary"
  "--json --summary"
  "--assist"
  "--json --assist"
  "--json --summary --assist"
)

failures=0
compare() {  # name, then the command line after the program
  local name=$1
  shift
  (cd "$fixtures" && set +e
   "$work/native/usr/bin/$name" "$@" >"$work/native.out" 2>"$work/native.err"
   echo "exit $?" >>"$work/native.err"
   "$qemu" "$work/cross/usr/bin/$name" "$@" >"$work/cross.out" 2>"$work/cross.err"
   echo "exit $?" >>"$work/cross.err")
  if cmp -s "$work/native.out" "$work/cross.out" && cmp -s "$work/native.err" "$work/cross.err"; then
    echo "   same: $name $* ($(wc -l <"$work/native.out") lines, $(tail -n1 "$work/native.err"))"
  else
    echo "FAIL: $name $* differs on $arch:"
    diff "$work/native.out" "$work/cross.out" | head -n 10
    diff "$work/native.err" "$work/cross.err" | head -n 10
    failures=$((failures + 1))
  fi
}

echo "== sonimet-analyse under $qemu against $(dpkg --print-architecture)"
for options in "${runs[@]}"; do
  # shellcheck disable=SC2086  # the options are words
  compare sonimet-analyse $options "${files[@]}"
done
compare sonimet-analyse --raw --json tone.raw
compare sonimet-analyse missing.wav a440.wav
compare sonimet-analyse --frobnicate
echo "== sonimet under $qemu"
export -n DISPLAY WAYLAND_DISPLAY
compare sonimet --version
compare sonimet --help
compare sonimet --no-such-option

echo "== $((SECONDS - start)) s in all"
[ "$failures" -eq 0 ] || { echo "$failures comparison(s) differ" >&2; exit 1; }
echo "ok: the $arch package reads every recording as the $(dpkg --print-architecture) one does"
