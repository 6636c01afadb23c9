#!/usr/bin/env bash
# What a screen reader says while a tone is tuned: the tuner (with its pitch history open) under
# Orca, on an X server, D-Bus session, accessibility bus, speech server and audio server of its
# own. The steps (bench/screen_reader_session.sh): Start, a steady tone 12 cents sharp of A4, Tab
# to the note's readout, a tone at exactly 440 Hz, a note change to B flat 4, C4 held and ended,
# Stop, then the pitch history's list of held notes tabbed to. Orca's speech goes to a sink of its
# own, so that the recording does not hear it. Prints every phrase Orca spoke under the step it
# followed (the SPEECH OUTPUT lines of its debug log), and the figures: announcements in the 10 s
# after the first one once the readout has the focus and the tone holds (goal: at most 3), and
# the delay from each tone to its first announcement.
#
# Everything is bounded: each wait has a limit, the whole run SONIMET_ORCA_BOUND seconds (default
# 240, then all of it is killed), and every process the run started is stopped by its PID at the
# end (TERM, then KILL 3 s later; the report says which needed KILL). When Orca stops answering
# (its log silent through two steps) the run ends early and says so; what it said up to then is
# still printed. Exit status 0 when Orca spoke, 1 when something was missing or Orca never came
# up, 2 when it hung.
#
# Usage: bench/screen_reader_speech.sh [SONIMET [OPTION...]]   (default build/app/sonimet; the
#        OPTIONs go to the tuner, e.g. --octave --flats). Needs the Debian packages orca,
#        speech-dispatcher (with its espeak-ng module), xvfb, xdotool, dbus, pulseaudio and
#        pulseaudio-utils, coreutils' timeout (evaluation only: not installed by
#        scripts/setup.sh). The logs stay in the folder printed last.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
program=$(realpath "${1:-$root/build/app/sonimet}")
options=("${@:2}")
missing=()
for tool in orca speech-dispatcher Xvfb xdotool dbus-run-session pactl pulseaudio timeout; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "screen_reader_speech: not installed: ${missing[*]}" >&2
  echo "  (apt-get install orca speech-dispatcher xvfb xdotool dbus pulseaudio pulseaudio-utils)" >&2
  exit 1
fi
[ -x "$program" ] || { echo "screen_reader_speech: no program at $program" >&2; exit 1; }

out=$(mktemp -d /tmp/sonimet-orca.XXXXXX)
bound=${SONIMET_ORCA_BOUND:-240}
export OUT=$out PROGRAM=$program PULSE_SCRIPT=$root/tests/pulse/private_pulse.sh
export OPTIONS="${options[*]}"
# timeout signals its whole process group, which holds every process of the run (none of them
# leaves it): X server, D-Bus daemons, accessibility bus, speech server, Orca and the tuner.
status=0
timeout --kill-after=10 "$bound" bash "$root/tests/support/own_xvfb.sh" -s 1024x768x24 \
  dbus-run-session -- bash "$here/screen_reader_session.sh" >"$out/session.log" 2>&1 ||
  status=$?
[ "$status" = 124 ] && echo "the run took longer than $bound s and was killed" >>"$out/notes"
[ "$status" = 137 ] && echo "the run did not end on TERM after $bound s and was killed" >>"$out/notes"

touch "$out/steps" "$out/notes"
grep -ao "^[0-9:.]* - SPEECH OUTPUT: '[^']*'" "$out/orca-debug.out" 2>/dev/null |
  sed "s/ - SPEECH OUTPUT: / said /" >"$out/said" || true
echo "Orca: $(orca --version 2>/dev/null | head -1)"
# The steps and the phrases in time order: each phrase under the step it followed.
sort -k1,1 "$out/steps" "$out/said" | awk '
  function t(s,  p) { split(s, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
  / said / {
    phrase = substr($0, index($0, " said ") + 6)
    printf "    %+6.2f s  %s%s\n", t($1) - since, phrase, phrase ~ / .$/ ? "  (key echo)" : ""
    next
  }
  { since = t($1); print "  " substr($0, length($1) + 2) }'
# The figures. An announcement is what Orca says at once: SPEECH OUTPUT lines less than 0.3 s
# apart (a control's name, then its role and state), its echo of the keys left out.
sort -k1,1 "$out/steps" "$out/said" | awk '
  function t(s,  p) { split(s, p, ":"); return p[1] * 3600 + p[2] * 60 + p[3] }
  / said .* .$/ { next }
  / said / {
    when = t($1)
    joined = last && when - last < 0.3
    last = when
    if (joined) next
    if (steady && !first) first = when
    else if (steady && when <= first + 10) ++after
    if (tone && !heard[tone]) { heard[tone] = 1; printf "%s: first announcement %.2f s after it began\n", tone, when - began }
    next
  }
  { step = substr($0, length($1) + 2); steady = 0; tone = "" }
  step ~ /^Tab to the readout/ { steady = 1; focused = 1 }
  step ~ /^Tab to the held notes/ { focused = 0 }
  step ~ /^tone / && focused { tone = step; began = t($1) }
  END {
    if (first) printf "readout focused, tone steady at +12.0 cents: %d announcement(s) in the 10 s after the first (goal: at most 3)\n", after
    else print "readout focused, tone steady at +12.0 cents: Orca said nothing"
  }'
[ -s "$out/notes" ] && { echo "notes:"; sed 's/^/  /' "$out/notes"; }
echo "logs: $out"
if grep -q "hung" "$out/notes"; then exit 2; fi
[ -s "$out/said" ] && [ "$status" = 0 ]
