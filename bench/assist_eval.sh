#!/usr/bin/env bash
# How the assisted reading does on real instruments and on tones of known pitch: renders isolated
# notes of General-MIDI instruments with fluidsynth (FluidR3 GM soundfont), synthetic tones and
# noise with sox, and generated tones whose pitch is known exactly, and prints per instrument and
# per family the share of blocks read, wrong notes and octaves among the added readings, their
# precision against aubio's YIN (or the true pitch) and their steadiness, for the exact and for
# the assisted method (bench/assist_eval.py says what is scored).
#
# Usage: bench/assist_eval.sh [WORKDIR]   (needs build/tools/sonimet-analyse; not run by CI)
# The rendered sound (about 150 MB) is kept in WORKDIR (default /tmp/sonimet-assist-eval) and
# reused; remove it to render afresh. Installs fluidsynth, fluid-soundfont-gm, sox and aubio-tools
# when missing (as root on Debian).
# Goals: assisted reads >= 95 % of the scored blocks (>= 90 % in every family); <= 0.2 % of the
# added readings name a wrong note and <= 1 % are octaves off; on tones of known pitch >= 98 % of
# added readings lie within the true range +-2 cents; added readings agree with aubio within
# 2 cents of the exact readings' 95th percentile; median jump <= 3 cents on held notes; no
# reading on noise.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-/tmp/sonimet-assist-eval}
analyser=${SONIMET_ANALYSE:-$here/build/tools/sonimet-analyse}
[ -x "$analyser" ] || {
  echo "assist_eval: no program at $analyser; build it first (cmake --build build --target sonimet-analyse)" >&2
  exit 1
}

soundfonts=/usr/share/sounds/sf2
if ! command -v fluidsynth >/dev/null || ! command -v sox >/dev/null ||
   ! command -v aubiopitch >/dev/null || [ ! -f "$soundfonts/FluidR3_GM.sf2" ] ||
   [ ! -f "$soundfonts/TimGM6mb.sf2" ]; then
  echo "assist_eval: installing fluidsynth, fluid-soundfont-gm, timgm6mb-soundfont, sox and aubio-tools" >&2
  apt-get install -y fluidsynth fluid-soundfont-gm timgm6mb-soundfont sox aubio-tools >/dev/null
fi

python3 "$here/bench/assist_eval.py" "$analyser" "$work" "$soundfonts/FluidR3_GM.sf2"
# A second soundfont, when the machine has one that differs, as a check on sound never tuned on.
for other in "$soundfonts"/*.sf2; do
  [ "$other" -ef "$soundfonts/FluidR3_GM.sf2" ] && continue
  cmp -s "$other" "$soundfonts/FluidR3_GM.sf2" && continue
  echo
  python3 "$here/bench/assist_eval.py" "$analyser" "$work/$(basename "$other" .sf2)" "$other"
done
# Low notes, plucked notes of both soundfonts and notes in pink noise, against aubio's YIN and
# YIN-FFT (bench/assist_focus.py says what is scored).
echo
python3 "$here/bench/assist_focus.py" "$analyser" "$work/focus" "$soundfonts/FluidR3_GM.sf2" \
  "$soundfonts/TimGM6mb.sf2"
