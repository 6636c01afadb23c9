#!/usr/bin/env bash
# Prints how long the tuner takes from launch until its window is shown (mapped on the X server,
# caught as the event arrives, no polling), the CPU time it spent until then, and its resident
# memory once idle. Runs on a private Xvfb unless DISPLAY is given.
# Usage: startup.sh [path/to/sonimet] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-build/app/sonimet}
runs=${2:-5}
# The caption shows the project's major.minor version, as CMakeLists.txt declares it.
version=$(sed -n 's/^project(Sonimet VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$here/../CMakeLists.txt")
[ -n "$version" ] || { echo "startup: no project version in CMakeLists.txt" >&2; exit 1; }
caption="^Sonimet v${version//./\\.}  \\(c\\) the Sonimet authors\$"

for tool in Xvfb python3; do
  command -v "$tool" >/dev/null || { echo "startup: $tool is needed" >&2; exit 1; }
done
[ -x "$program" ] || { echo "startup: no program at $program" >&2; exit 1; }

xvfb_pid=
cleanup() { if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 -u "$fd" display || { echo "startup: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$display"
fi

ticks=$(getconf CLK_TCK)
times=()
cpu=()
rss=()
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((run = 1; run <= runs; run++)); do
  coproc watcher { python3 "$here/wait_for_window.py" "$caption" 10; }
  read -r ready <&"${watcher[0]}"
  [ "$ready" = ready ] || { echo "startup: the watcher did not start" >&2; exit 1; }
  start=$(date +%s%N)
  "$program" >/dev/null 2>&1 &
  pid=$!
  read -r shown <&"${watcher[0]}" || { echo "startup: no window shown" >&2; exit 1; }
  # CPU time spent until then, in clock ticks: less at the mercy of other load than wall time.
  cpu+=("$(awk -v hz="$ticks" '{print int(($14 + $15) * 1000 / hz)}' "/proc/$pid/stat")")
  sleep 1
  rss+=("$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  times+=("$(((shown - start) / 1000000))")
  echo "run $run: shown after ${times[-1]} ms (${cpu[-1]} ms of CPU), resident ${rss[-1]} kB"
done

# Median, best and worst of a list of whole numbers.
summary() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)], a[1], a[NR]}'; }
read -r median best worst < <(printf '%s\n' "${times[@]}" | summary)
echo "shown: median $median ms, best $best ms, worst $worst ms"
read -r median best worst < <(printf '%s\n' "${cpu[@]}" | summary)
echo "CPU until shown: median $median ms"
read -r median best worst < <(printf '%s\n' "${rss[@]}" | summary)
echo "resident: median $((median / 1024)) MB, worst $((worst / 1024)) MB"
