#!/usr/bin/env bash
# Times `sonimet-analyse --json` on a 10-minute 44.1 kHz mono 16-bit WAV (goal: under 0.5 s of
# wall time) and runs it once on a one-hour file to show that its memory does not grow with the
# length of the input. Prints the figures; asserts nothing.
#
# Usage: bench/analyse_speed.sh [path/to/sonimet-analyse] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/tools/sonimet-analyse}
runs=${2:-5}
if [ ! -x "$tool" ]; then
  echo "analyse_speed: $tool not found; build it first (cmake --build build --target sonimet-analyse)" >&2
  exit 1
fi
for needed in sox /usr/bin/time; do
  if ! command -v "$needed" >/dev/null; then
    echo "analyse_speed: $needed is missing; run scripts/setup.sh" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A slow sweep over the guitar's range: stable readings, note changes and everything between.
make_wav() {  # seconds, path
  sox -n -r 44100 -c 1 -b 16 "$2" synth "$1" sine 80:1000 vol 0.5
}

# Prints "<wall seconds> <max RSS in KiB>" for one run with standard output discarded.
measure() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$tool" "$@" >/dev/null 2>"$scratch/err" || {
    echo "analyse_speed: sonimet-analyse failed:" >&2
    cat "$scratch/err" >&2
    exit 1
  }
  cat "$scratch/time"
}

make_wav 600 "$scratch/ten-minutes.wav"
echo "sonimet-analyse --json, 10-minute 44.1 kHz mono 16-bit WAV ($(du -h "$scratch/ten-minutes.wav" | cut -f1)), $runs runs:"
walls=()
for ((i = 1; i <= runs; i++)); do
  read -r wall rss < <(measure --json "$scratch/ten-minutes.wav")
  walls+=("$wall")
  printf '  run %d: %5.2f s wall, %6d KiB max RSS\n' "$i" "$wall" "$rss"
done
median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf '  median %.2f s wall (goal: under 0.5 s)\n' "$median"

read -r wall rss < <(measure --json "$scratch/ten-minutes.wav" --summary)
printf '  --summary: %.2f s wall, %d KiB max RSS\n' "$wall" "$rss"

make_wav 3600 "$scratch/one-hour.wav"
rm "$scratch/ten-minutes.wav"
echo "sonimet-analyse --json, one-hour WAV ($(du -h "$scratch/one-hour.wav" | cut -f1)), once:"
read -r wall rss < <(measure --json "$scratch/one-hour.wav")
printf '  %.2f s wall, %d KiB max RSS (the whole file would need %d KiB)\n' "$wall" "$rss" \
  $(( $(stat -c %s "$scratch/one-hour.wav") / 1024 ))
