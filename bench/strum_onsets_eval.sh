#!/usr/bin/env bash
# Strums found and made up by sonimet-analyse --strum (the strum onsets, which the window's strum
# view shares): synthetic strums left to ring for 4 and 6 s or struck again 0.5 to 2 s later
# (build/bench/strum_onset_sounds), and the same rendered from the FluidR3 and TimGM6mb
# soundfonts' nylon and steel guitars (bench/strum_onsets_eval.py). Every ringing strum should
# give one row and no more, and every strum struck again a row of its own; then the onsets alone
# under other values of their rise (build/bench/strum_onset_sweep), for the margin on each side,
# and the synthetic sounds again under white noise at -60 dBFS (hiss), where soft strums stand out
# less.
#
# Usage: bench/strum_onsets_eval.sh [SYNTHETIC_STRUMS [RENDERED_STRUMS [WORKDIR [ANALYSER]]]]
# (default 100 of each synthetic kind, 25 of each rendered kind a guitar). Installs fluidsynth,
# fluid-soundfont-gm and timgm6mb-soundfont when missing (as root on Debian). Not run by CI.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
synthetic=${1:-100}
rendered=${2:-25}
work=${3:-/tmp/sonimet-strum-onsets}
analyser=${4:-$here/build/tools/sonimet-analyse}
for program in "$here/build/bench/strum_onset_sounds" "$here/build/bench/strum_onset_sweep" \
  "$analyser"; do
  [ -x "$program" ] || {
    echo "strum_onsets_eval: no program at $program; build it first" >&2
    exit 1
  }
done
fluid=/usr/share/sounds/sf2/FluidR3_GM.sf2
timgm=/usr/share/sounds/sf2/TimGM6mb.sf2
if ! command -v fluidsynth >/dev/null || [ ! -f "$fluid" ] || [ ! -f "$timgm" ]; then
  echo "strum_onsets_eval: installing fluidsynth and the soundfonts" >&2
  apt-get install -y fluidsynth fluid-soundfont-gm timgm6mb-soundfont >/dev/null
fi
mkdir -p "$work"
"$here/build/bench/strum_onset_sounds" "$work" "$synthetic"
echo "== rows of sonimet-analyse --strum --instrument guitar --json"
python3 "$here/bench/strum_onsets_eval.py" "$analyser" "$work" "$work/synthetic.list" "$rendered" \
  "$fluid" "$timgm"
echo
echo "== onsets under other rises: synthetic"
"$here/build/bench/strum_onset_sweep" "$work/synthetic.list"
echo
echo "== onsets under other rises: rendered"
"$here/build/bench/strum_onset_sweep" "$work/rendered.list"
echo
echo "== onsets under other rises: synthetic under white noise at -60 dBFS"
mkdir -p "$work/hiss"
"$here/build/bench/strum_onset_sounds" "$work/hiss" "$synthetic" 1 1e-3
"$here/build/bench/strum_onset_sweep" "$work/hiss/synthetic.list"
