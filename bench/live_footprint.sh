#!/usr/bin/env bash
# What `sonimet-analyse --live` costs and how soon it answers, on a private audio server that plays
# a tone:
#   first reading   time from launch until the first JSON line arrives (five runs)
#   per reading     time from the moment the recording thread wakes with a full buffer until the
#                   line is written (strace on that thread: the wake-up returning, then write(1));
#                   this holds the block's analysis itself, so it is an upper bound on the time
#                   from analysis to output
#   footprint       CPU share (user + system over wall time, in percent of one core) and resident
#                   memory while it records with its output going to a pipe
#
# Usage: bench/live_footprint.sh [SECONDS]     (default 60; needs build/tools/sonimet-analyse)
# Goals: first reading within 0.3 s; each reading within 5 ms of its analysis; under 1 % of one
# core and under 20 MB resident.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -ge 10 ] || {
  echo "live_footprint: SECONDS must be a whole number of at least 10: $seconds" >&2
  exit 2
}
program=${SONIMET_ANALYSE:-$here/build/tools/sonimet-analyse}
pulse_script=$here/tests/pulse/private_pulse.sh
[ -x "$program" ] || {
  echo "live_footprint: no program at $program; build it first (cmake --build build)" >&2
  exit 1
}
for tool in pulseaudio pactl python3 strace; do
  command -v "$tool" >/dev/null || { echo "live_footprint: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d /tmp/sonimet-live-footprint.XXXXXX)
export SONIMET_PULSE_DIR=$work/pulse
export PULSE_SERVER=unix:$SONIMET_PULSE_DIR/native
program_pid=

# Everything this script started, by its PID; the server and its streams through the script.
cleanup() {
  if [ -n "$program_pid" ]; then
    kill -TERM "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  bash "$pulse_script" stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$SONIMET_PULSE_DIR"
bash "$pulse_script" start >/dev/null
bash "$pulse_script" play 440 >/dev/null

echo "first reading (launch to first JSON line), five runs:"
python3 - "$program" <<'PYTHON'
import statistics, subprocess, sys, time
times = []
for _ in range(5):
    began = time.monotonic()
    tool = subprocess.Popen([sys.argv[1], "--live", "--json"], stdout=subprocess.PIPE)
    tool.stdout.readline()
    times.append(time.monotonic() - began)
    tool.terminate()
    tool.wait()
print("  %s s; median %.3f s (goal < 0.3 s)"
      % (" ".join("%.3f" % t for t in times), statistics.median(times)))
PYTHON

echo "per reading: wake-up with a full buffer to the line written, over 20 s under strace:"
# Without -f strace follows only the main thread: the one that is woken, analyses and writes.
strace -o "$work/strace.log" -ttt -T -e trace=poll,ppoll,write \
  "$program" --live --json --duration 20 >/dev/null
python3 - "$work/strace.log" <<'PYTHON'
import re, statistics, sys
woke = None
gaps = []
line = re.compile(r"^(\d+\.\d+) (\w+)\((\d*).*<(\d+\.\d+)>$")
for text in open(sys.argv[1]):
    m = line.match(text.strip())
    if not m:
        continue
    start, call, fd, took = float(m.group(1)), m.group(2), m.group(3), float(m.group(4))
    if call in ("poll", "ppoll"):
        woke = start + took
    elif call == "write" and fd == "1" and woke is not None:
        gaps.append((start + took - woke) * 1000)
        woke = None
gaps.sort()
if not gaps:
    sys.exit("live_footprint: no readings were written")
pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))]
print("  %d readings: median %.2f ms, 99th percentile %.2f ms, worst %.2f ms (goal < 5 ms)"
      % (len(gaps), statistics.median(gaps), pick(0.99), gaps[-1]))
PYTHON

source "$(dirname "$0")/footprint_measure.sh"

mkfifo "$work/out"
"$program" --live --json >"$work/out" &
program_pid=$!
wc -l <"$work/out" >"$work/lines" &
sleep 2  # past the start-up
kill -0 "$program_pid" 2>/dev/null || { echo "live_footprint: the program ended early" >&2; exit 1; }

echo "recording a 440 Hz tone for $seconds s, output to a pipe"
start_ticks=$(cpu_ticks "$program_pid")
start_ns=$(now_ns)
sample_rss live_footprint "$program_pid" "$seconds"
end_ticks=$(cpu_ticks "$program_pid")
end_ns=$(now_ns)
kill -INT "$program_pid"
status=0
wait "$program_pid" || status=$?
program_pid=
wait
echo "  ended by SIGINT with status $status after $(cat "$work/lines") readings"

report_footprint $((end_ticks - start_ticks)) $((end_ns - start_ns)) "< 1 %" "< 20 MB"
