#!/usr/bin/env bash
# What the pitch history window adds while recording: runs bench/capture_footprint.sh twice,
# without and with --history (the window open all along), and prints the CPU share of each and
# the difference. Goal: under 1 % of one core more.
#
# Usage: bench/history_footprint.sh [SECONDS [OPTION...]]   (default 60; the OPTIONs go to the
#        tuner in both runs, e.g. --assist)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
options=("${@:2}")

cpu_share() {  # the figure of capture_footprint's CPU line
  awk '/^CPU:/ { for (i = 1; i <= NF; i++) if ($i == "%") print $(i - 1) }'
}

echo "without the history window:"
report=$(bash "$here/capture_footprint.sh" "$seconds" "${options[@]}")
echo "$report"
without=$(cpu_share <<<"$report")
echo "with the history window (--history):"
report=$(bash "$here/capture_footprint.sh" "$seconds" "${options[@]}" --history)
echo "$report"
with=$(cpu_share <<<"$report")
awk -v a="$without" -v b="$with" 'BEGIN {
  printf "history window: %.2f %% of one core without, %.2f %% with: %+.2f %% (goal under 1 %%)\n",
         a, b, b - a
}'
