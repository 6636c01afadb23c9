#!/usr/bin/env bash
# The strum check's figures: synthetic strums of six plucked strings with known detunes
# (build/bench/strum_eval), then strums rendered from the FluidR3 soundfont's nylon and steel
# guitars, each string on a MIDI channel of its own with its own pitch bend, against each string
# rendered alone and read by the single-string reading (bench/strum_render.py).
#
# Usage: bench/strum_eval.sh [SYNTHETIC_STRUMS [RENDERED_STRUMS [WORKDIR]]]  (default 500, 20)
# Needs build/bench/strum_eval and build/tools/sonimet-analyse; installs fluidsynth and
# fluid-soundfont-gm when missing (as root on Debian). Not run by CI.
# Goals: >= 90 % of the strings within 3 cents of the truth, <= 5 % beyond 10 cents; an estimate
# costs <= 30 ms of one core (build/bench/bench_strum).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
synthetic=${1:-500}
rendered=${2:-20}
work=${3:-/tmp/sonimet-strum-eval}
for program in "$here/build/bench/strum_eval" "$here/build/tools/sonimet-analyse"; do
  [ -x "$program" ] || {
    echo "strum_eval: no program at $program; build it first" >&2
    exit 1
  }
done
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
if ! command -v fluidsynth >/dev/null || [ ! -f "$soundfont" ]; then
  echo "strum_eval: installing fluidsynth and fluid-soundfont-gm" >&2
  apt-get install -y fluidsynth fluid-soundfont-gm >/dev/null
fi

echo "== synthetic strums, six strings each detuned within -30..+30 cents"
"$here/build/bench/strum_eval" "$synthetic"
echo
echo "== the same with one string of each strum not played"
STRUM_EVAL_MUTED=1 "$here/build/bench/strum_eval" "$((synthetic / 5))"
echo
echo "== rendered guitars (FluidR3: nylon and steel), against each string alone"
mkdir -p "$work"
python3 "$here/bench/strum_render.py" "$here/build/tools/sonimet-analyse" "$work" "$soundfont" "$rendered"
