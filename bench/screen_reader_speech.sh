#!/usr/bin/env bash
# What a screen reader says while a tone is tuned: the tuner under Orca, on a private X display,
# D-Bus session and audio server (tests/pulse/private_pulse.sh). The window gets the keyboard,
# Start is pressed, Tab moves to the note's readout, then a 440 Hz tone plays, a 466.2 Hz one, a
# 440 Hz one too loud, the tone stops and Stop is pressed. Orca's speech goes to a sink of its own,
# so that the recording does not hear it. Prints the steps, every phrase Orca spoke (the SPEECH
# OUTPUT lines of its debug log), the delay from the first tone to its first note, and the
# shortest gap between two phrases while the tones played. Goals: the note within 1 s, phrases
# about a second apart.
#
# Usage: bench/screen_reader_speech.sh [SONIMET [OPTION...]]   (default build/app/sonimet; the
#        OPTIONs go to the tuner, e.g. --octave --flats). Needs orca, Xvfb, xdotool and
#        dbus-run-session (evaluation only: not installed by scripts/setup.sh). The debug log
#        stays in the folder printed last.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
program=$(realpath "${1:-$root/build/app/sonimet}")
options=("${@:2}")
for tool in orca Xvfb xdotool dbus-run-session pactl; do
  command -v "$tool" >/dev/null ||
    { echo "screen_reader_speech: $tool is not installed" >&2; exit 1; }
done

out=$(mktemp -d /tmp/sonimet-orca.XXXXXX)
mkdir -p "$out/home" "$out/xdg" "$out/prefs"
chmod 700 "$out/xdg"
export HOME=$out/home XDG_RUNTIME_DIR=$out/xdg

display=:$((70 + RANDOM % 50))
Xvfb "$display" -screen 0 1024x768x24 >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

# The session: everything below runs inside its own D-Bus session bus.
export OUT=$out PROGRAM=$program PULSE_SCRIPT=$root/tests/pulse/private_pulse.sh
export OPTIONS="${options[*]}"
dbus-run-session -- bash -s <<'SESSION'
set -u
step() { echo "$(date +%T.%N) $*" >>"$OUT/steps"; }
export SONIMET_PULSE_DIR=$OUT/pulse
bash "$PULSE_SCRIPT" start >/dev/null ||
  { echo "screen_reader_speech: no audio server" >&2; exit 1; }
export PULSE_SERVER=unix:$OUT/pulse/native
pactl load-module module-null-sink sink_name=speech_sink >/dev/null
PULSE_SINK=speech_sink orca --replace --debug-file="$OUT/orca-debug.out" -u "$OUT/prefs" \
  >"$OUT/orca.log" 2>&1 &
orca=$!
sleep 8  # Orca settles and says it is on
# shellcheck disable=SC2086  # the options are words
"$PROGRAM" $OPTIONS >"$OUT/sonimet.log" 2>&1 &
app=$!
window=$(xdotool search --sync --onlyvisible --name '^Sonimet' | head -1)
xdotool windowfocus --sync "$window"
sleep 2
step "Alt+S (Start)"; xdotool key alt+s; sleep 2
step "Tab to the readout"; xdotool key Tab; sleep 2
step "tone 440 Hz"; bash "$PULSE_SCRIPT" play 440 0.3; sleep 6
step "tone 466.2 Hz"; bash "$PULSE_SCRIPT" play 466.2 0.3; sleep 4
step "tone 440 Hz, too loud"; bash "$PULSE_SCRIPT" play 440 1.0; sleep 4
step "tone stops"; bash "$PULSE_SCRIPT" stop-tone; sleep 3
step "Alt+P (Stop)"; xdotool key alt+p; sleep 3
kill "$app" 2>/dev/null; wait "$app" 2>/dev/null
kill "$orca" 2>/dev/null; wait "$orca" 2>/dev/null
bash "$PULSE_SCRIPT" stop
SESSION

grep -o "^[0-9:.]* - SPEECH OUTPUT: '[^']*'" "$out/orca-debug.out" |
  sed "s/ - SPEECH OUTPUT: / said /" >"$out/said"
echo "steps:"; sed 's/^/  /' "$out/steps"
echo "Orca said:"; sed 's/^/  /' "$out/said"
# Seconds of the day, for the figures.
sort -k1,1 "$out/steps" "$out/said" | awk '
  function t(s,  p) { split(s, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
  / tone 440 Hz$/ && !tone { tone = t($1); next }
  / tone stops/ { stopped = t($1); next }
  / said / && tone && !stopped {
    if (!first) first = t($1)
    else if (!gap || t($1) - last < gap) gap = t($1) - last
    last = t($1)
  }
  END {
    if (first) printf "first phrase %.2f s after the tone started (goal within 1 s)\n", first - tone
    else print "no phrase while the tones played"
    if (gap) printf "shortest gap between phrases while the tones played: %.2f s\n", gap
  }'
echo "log: $out"
