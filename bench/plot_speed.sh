#!/usr/bin/env bash
# Times `sonimet-analyse --plot` on a 10-minute 44.1 kHz mono 16-bit WAV whose every block is a
# steady reading (the most points a plot can have), as SVG and as PNG, with and without
# --assist, and prints the wall time, the memory and the size of the file (goals: under 2 s and,
# for the SVG, under 5 MB). Also times --notes on the same file. Prints the figures; asserts
# nothing.
#
# Usage: bench/plot_speed.sh [path/to/sonimet-analyse] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."

tool=${1:-build/tools/sonimet-analyse}
runs=${2:-3}
if [ ! -x "$tool" ]; then
  echo "plot_speed: $tool not found; build it first (cmake --build build --target sonimet-analyse)" >&2
  exit 1
fi
for needed in sox /usr/bin/time; do
  if ! command -v "$needed" >/dev/null; then
    echo "plot_speed: $needed is missing; run scripts/setup.sh" >&2
    exit 1
  fi
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A slow sweep over the guitar's range: a steady reading in every block.
sox -n -r 44100 -c 1 -b 16 "$scratch/ten-minutes.wav" synth 600 sine 80:1000 vol 0.5

# Prints "<wall seconds> <max RSS in KiB>" for one run with standard output discarded.
measure() {
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$tool" "$@" >/dev/null 2>"$scratch/err" || {
    echo "plot_speed: sonimet-analyse failed:" >&2
    cat "$scratch/err" >&2
    exit 1
  }
  cat "$scratch/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "sonimet-analyse on a 10-minute WAV, a steady reading every block, median of $runs runs:"
for options in "--plot $scratch/plot.svg" "--assist --plot $scratch/plot.svg" \
               "--plot $scratch/plot.png" "--notes"; do
  walls=()
  for ((i = 1; i <= runs; i++)); do
    # shellcheck disable=SC2086  # the options are words on purpose
    read -r wall rss < <(measure $options "$scratch/ten-minutes.wav")
    walls+=("$wall")
  done
  size=""
  case "$options" in
    *plot.svg*) size=$(printf ', file %.2f MB' "$(echo "$(stat -c %s "$scratch/plot.svg") / 1000000" | bc -l)") ;;
    *plot.png*) size=$(printf ', file %.2f MB' "$(echo "$(stat -c %s "$scratch/plot.png") / 1000000" | bc -l)") ;;
  esac
  printf '  %-22s %5.2f s wall, %6d KiB max RSS%s\n' "${options//$scratch\//}" \
    "$(printf '%s\n' "${walls[@]}" | median)" "$rss" "$size"
done
echo "  (goals: under 2 s; the SVG under 5 MB)"
