#!/usr/bin/env bash
# How `sonimet-analyse --instrument` names plucked strings: every string of several instruments
# plucked in turn, detuned by known amounts within +-30 cents (synthetic plucks, and General-MIDI
# instruments rendered with fluidsynth and bent), scored per note: every reading on the right
# string, the median StringCents against the true detune, the delay to the first right reading.
# Goals: the right string on every note; median StringCents within 2 c of the true detune; the
# first right reading within 0.4 s of the pluck; bass-5's B0 named B0.
#
# Usage: bench/string_eval.sh [WORKDIR]   (needs build/tools/sonimet-analyse; not run by CI)
# The sound is kept in WORKDIR (default /tmp/sonimet-string-eval) and reused.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/sonimet-string-eval}
analyser=${SONIMET_ANALYSE:-$here/build/tools/sonimet-analyse}
[ -x "$analyser" ] || {
  echo "string_eval: no program at $analyser; build it first (cmake --build build --target sonimet-analyse)" >&2
  exit 1
}
soundfont=/usr/share/sounds/sf2/FluidR3_GM.sf2
if ! command -v fluidsynth >/dev/null || ! command -v sox >/dev/null ||
   ! command -v aubiopitch >/dev/null || [ ! -f "$soundfont" ]; then
  echo "string_eval: installing fluidsynth, fluid-soundfont-gm, sox and aubio-tools" >&2
  apt-get install -y fluidsynth fluid-soundfont-gm sox aubio-tools >/dev/null
fi
python3 "$here/bench/string_eval.py" "$analyser" "$work" "$soundfont"
