#!/usr/bin/env bash
# Prints how long the tuner takes from launch until its window is shown (mapped and viewable on
# the X server), and its resident memory once it is idle. Runs on a private Xvfb unless DISPLAY
# is given. Usage: measure_startup.sh [path/to/sonimet] [runs]
set -euo pipefail
program=${1:-build/app/sonimet}
runs=${2:-5}
caption='^Sonimet v1\.3  \(c\) the Sonimet authors$'

for tool in xdotool Xvfb; do
  command -v "$tool" >/dev/null || { echo "measure_startup: $tool is needed" >&2; exit 1; }
done
[ -x "$program" ] || { echo "measure_startup: no program at $program" >&2; exit 1; }

xvfb_pid=
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$fd" display || { echo "measure_startup: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display"
fi

times=()
cpu=()
rss=()
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((run = 1; run <= runs; run++)); do
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$caption" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "measure_startup: the program ended early" >&2; exit 1; }
    sleep 0.002
  done
  shown=$(date +%s%N)
  # CPU time spent until then, in clock ticks: less at the mercy of other load than wall time.
  cpu+=("$(awk -v hz="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$pid/stat")")
  sleep 1
  rss+=("$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  times+=("$(((shown - start) / 1000000))")
  echo "run $run: shown after ${times[-1]} ms (${cpu[-1]} ms of CPU), resident ${rss[-1]} kB"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR] = $1} END {print "shown: median " a[int((NR + 1) / 2)] " ms, best " a[1] " ms, worst " a[NR] " ms"}'
printf '%s\n' "${cpu[@]}" | sort -n | awk '{a[NR] = $1} END {print "CPU until shown: median " a[int((NR + 1) / 2)] " ms"}'
printf '%s\n' "${rss[@]}" | sort -n | awk '{a[NR] = $1} END {printf "resident: median %.1f MB, worst %.1f MB\n", a[int((NR + 1) / 2)] / 1024, a[NR] / 1024}'
