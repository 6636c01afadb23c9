#!/usr/bin/env bash
# The steps of bench/screen_reader_speech.sh, run inside its X server and D-Bus session: an audio
# server, a speech server and Orca of their own, then the tuner with its pitch history, played to
# and driven from the keyboard. Each step is written to $OUT/steps with the time it began; what
# went wrong goes to $OUT/notes. Every process started here is stopped by its PID on the way out,
# however the script ends.
#
# Environment: OUT (the run's folder), PROGRAM, OPTIONS (words for the tuner), PULSE_SCRIPT.
set -u
step() { echo "$(date +%T.%N) $*" >>"$OUT/steps"; }
note() { echo "$*" >>"$OUT/notes"; }
mkdir -p "$OUT/home" "$OUT/xdg" "$OUT/prefs" "$OUT/speechd/modules" "$OUT/speechd-log"
chmod 700 "$OUT/xdg"
export HOME=$OUT/home XDG_RUNTIME_DIR=$OUT/xdg XDG_CONFIG_HOME=$OUT/home/config
export SONIMET_PULSE_DIR=$OUT/pulse

# stop NAME PID: TERM, then KILL when it has not ended 3 s later (said in the notes).
stop() {
  local name=$1 pid=$2
  kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    note "$name did not end within 3 s of TERM: killed"
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
}
app='' orca='' speechd='' pulse_started=''
finish() {
  [ -n "$app" ] && stop "the tuner" "$app"
  [ -n "$orca" ] && stop Orca "$orca"
  [ -n "$speechd" ] && stop speech-dispatcher "$speechd"
  [ -n "$pulse_started" ] && timeout 20 bash "$PULSE_SCRIPT" stop >/dev/null 2>&1
}
trap finish EXIT
trap 'exit 143' TERM INT

# wait_for SECONDS COMMAND...: polls until the command succeeds; fails after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.2
  done
}
x() { timeout 10 xdotool "$@"; }  # an X call that cannot hang the run
play() { timeout 20 bash "$PULSE_SCRIPT" play "$@" >/dev/null; }
said_count() { grep -ac "SPEECH OUTPUT" "$OUT/orca-debug.out" 2>/dev/null || echo 0; }
log_lines() { wc -l <"$OUT/orca-debug.out" 2>/dev/null || echo 0; }

# Orca is alive while its log grows: it logs every event it gets. Silent through two steps in a
# row, it hangs, and the run ends there.
silent_steps=0 last_lines=0
listen() {
  sleep "$1"
  local lines
  lines=$(log_lines)
  if [ "$lines" = "$last_lines" ]; then
    silent_steps=$((silent_steps + 1))
    if [ "$silent_steps" -ge 2 ]; then
      note "Orca hung: its log did not grow for two steps (last line: $(grep -a . "$OUT/orca-debug.out" | tail -1 | cut -c1-200))"
      exit 2
    fi
  else
    silent_steps=0
  fi
  last_lines=$lines
}

timeout 60 bash "$PULSE_SCRIPT" start >/dev/null || { note "no audio server"; exit 1; }
pulse_started=1
export PULSE_SERVER=unix:$OUT/pulse/native
timeout 10 pactl load-module module-null-sink sink_name=speech_sink >/dev/null ||
  { note "no sink for the speech"; exit 1; }

# A speech server of the run's own, in the foreground so that its PID is known: Orca's client
# would otherwise start one that leaves the session and outlives it.
cp /etc/speech-dispatcher/modules/espeak-ng.conf "$OUT/speechd/modules/"
cat >"$OUT/speechd/speechd.conf" <<'CONF'
Timeout 0
AudioOutputMethod "pulse"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
DefaultLanguage "en"
CONF
export SPEECHD_ADDRESS=unix_socket:$OUT/xdg/speechd.sock
PULSE_SINK=speech_sink speech-dispatcher -s -t 0 -C "$OUT/speechd" -c unix_socket \
  -S "$OUT/xdg/speechd.sock" -L "$OUT/speechd-log" >"$OUT/speechd.log" 2>&1 &
speechd=$!
wait_for 20 test -S "$OUT/xdg/speechd.sock" || { note "speech-dispatcher did not start"; exit 1; }

# Orca will not start while another of the same user runs anywhere on the machine, and its
# --replace would kill that one (by name, in whatever session): such a run waits its turn.
others=$(pgrep -u "$(id -u)" -x orca | tr '\n' ' ')
if [ -n "$others" ]; then
  note "another Orca runs as this user (PID $others): Orca does not start beside it; try again later"
  exit 1
fi
step "Orca starts"
PULSE_SINK=speech_sink orca --debug-file="$OUT/orca-debug.out" -u "$OUT/prefs" \
  >"$OUT/orca.log" 2>&1 &
orca=$!
orca_on() {
  grep -aq "SPEECH OUTPUT: 'Screen reader on.'" "$OUT/orca-debug.out" || ! kill -0 "$orca"
}
if ! wait_for 60 orca_on; then
  note "Orca hung: it did not say it was on within 60 s; it printed: $(tail -c 600 "$OUT/orca.log")"
  exit 2
fi
if ! kill -0 "$orca" 2>/dev/null; then
  wait "$orca"
  note "Orca ended (status $?) before it said it was on; it printed: $(tail -c 600 "$OUT/orca.log")"
  orca=
  exit 1
fi
sleep 1

step "the tuner starts, its pitch history open"
# shellcheck disable=SC2086  # the options are words
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PROGRAM" --history $OPTIONS >"$OUT/sonimet.log" 2>&1 &
app=$!
wait_for 30 x search --onlyvisible --name '^Pitch history' || { note "no history window"; exit 1; }
window=$(x search --onlyvisible --name '^Sonimet' | head -1)
[ -n "$window" ] || { note "no tuner window"; exit 1; }
x windowfocus "$window"
listen 2

step "Alt+S (Start)"; x key alt+s; listen 2
step "tone 443.06 Hz (A4 +12.0 cents)"; play 443.0605 0.3; listen 2
step "Tab to the readout, the tone steady"; x key Tab; listen 12
step "tone 440.00 Hz (A4 exactly)"; play 440 0.3; listen 6
step "tone 466.16 Hz (B flat 4: the note changes)"; play 466.1638 0.3; listen 6
step "tone 261.63 Hz (C4)"; play 261.6256 0.3; listen 4
step "the tone stops (C4 ends)"; timeout 20 bash "$PULSE_SCRIPT" stop-tone; listen 3
step "Alt+P (Stop)"; x key alt+p; listen 2

history=$(x search --onlyvisible --name '^Pitch history' | head -1)
step "the pitch history gets the keyboard"; x windowfocus "$history"; listen 3
step "Tab to the held notes"; x key Tab; listen 3
step "Down, Up"; x key Down; sleep 1; x key Up; listen 3
echo "phrases: $(said_count)"
