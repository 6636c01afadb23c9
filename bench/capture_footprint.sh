#!/usr/bin/env bash
# What recording costs: runs the tuner on a private audio server that plays a tone, presses Start
# (Alt+S) under a virtual display, records for a while and prints the CPU share (user + system
# time over wall time, in percent of one core) and the resident memory every 10 s.
#
# Usage: bench/capture_footprint.sh [SECONDS [OPTION...]]   (default 60; needs build/app/sonimet)
#        the OPTIONs go to the tuner, e.g. bench/capture_footprint.sh 60 --assist
# SONIMET_FOOTPRINT_SOUND=FILE plays that sound file (paplay) instead of the tone, for example
# a rendered instrument whose blocks the assisted reading has to work on.
# Goals: under 2 % of one core; resident memory under 50 MB and not growing.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
program_options=("${@:2}")
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] || {
  echo "capture_footprint: SECONDS must be a whole number of at least 10: $seconds" >&2
  exit 2
}
program=${SONIMET_PROGRAM:-$here/build/app/sonimet}
pulse_script=$here/tests/pulse/private_pulse.sh
[ -x "$program" ] || {
  echo "capture_footprint: no program at $program; build it first (cmake --build build)" >&2
  exit 1
}
for tool in Xvfb xdotool pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "capture_footprint: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sonimet-footprint.XXXXXX)
export SONIMET_PULSE_DIR=$work/pulse
export PULSE_SERVER=unix:$SONIMET_PULSE_DIR/native
xvfb_pid=
program_pid=
sound_pid=
sound_file=${SONIMET_FOOTPRINT_SOUND:-}

# Everything this script started, by its PID; the server and its streams through the script.
cleanup() {
  local pid
  for pid in "$program_pid" "$sound_pid" "$xvfb_pid"; do
    [ -n "$pid" ] || continue
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  bash "$pulse_script" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/footprint_measure.sh"

# One line per thread: id, CPU ticks, name (the window's thread bears the program's name).
thread_ticks() {
  local task stat
  for task in /proc/"$1"/task/*; do
    stat=$(cat "$task/stat" 2>/dev/null) || continue
    local rest=${stat##*) }
    read -r -a fields <<<"$rest"
    echo "${task##*/} $((fields[11] + fields[12])) $(cat "$task/comm")"
  done
}


mkdir -p "$SONIMET_PULSE_DIR"
bash "$pulse_script" start >/dev/null
if [ -n "$sound_file" ]; then
  paplay "$sound_file" &
  sound_pid=$!
  what="$(basename "$sound_file")"
else
  bash "$pulse_script" play 440 >/dev/null
  what="a 440 Hz tone"
fi

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

QT_QPA_PLATFORM=xcb "$program" "${program_options[@]}" >"$work/program.log" 2>&1 &
program_pid=$!
# The tuner's own window, by its caption: options may open others beside it.
window=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "$program_pid" --name '^Sonimet v' \
  | head -n 1) || {
  echo "capture_footprint: the window did not appear; see $work/program.log" >&2
  cat "$work/program.log" >&2
  exit 1
}
xdotool windowfocus --sync "$window"
echo "idle: RSS $(rss_mb "$program_pid") MB"
xdotool key --clearmodifiers alt+s

# Recording has begun when the server has our record stream.
for _ in $(seq 50); do
  pactl list short source-outputs 2>/dev/null | grep -q . && break
  sleep 0.1
done
pactl list short source-outputs 2>/dev/null | grep -q . || {
  echo "capture_footprint: Start did not begin a recording" >&2
  exit 1
}

echo "recording $what for $seconds s${program_options[*]:+ with ${program_options[*]}}"
start_ticks=$(cpu_ticks "$program_pid")
thread_ticks "$program_pid" >"$work/threads.start"
start_ns=$(now_ns)
sample_rss capture_footprint "$program_pid" "$seconds"
end_ticks=$(cpu_ticks "$program_pid")
thread_ticks "$program_pid" >"$work/threads.end"
end_ns=$(now_ns)

report_footprint $((end_ticks - start_ticks)) $((end_ns - start_ns)) "< 2 %" "< 50 MB, not growing"
# Where the time went, thread by thread.
awk -v hz="$ticks_per_second" -v ns=$((end_ns - start_ns)) '
  NR == FNR { start[$1] = $2; next }
  {
    name = $3
    for (i = 4; i <= NF; i++) name = name " " $i
    if ($2 > start[$1]) share[name] += $2 - start[$1]
  }
  END {
    for (name in share) {
      printf "  thread %-16s %.2f %% of one core\n", name, 100 * share[name] / hz / (ns / 1e9)
    }
  }
' "$work/threads.start" "$work/threads.end"
