#!/usr/bin/env bash
# Runs the full sweep that the analysis tests sample: every block frequency and every float from
# 16 Hz to 22050 Hz against the x87 extended path (x86-64 only). Prints counts and times; exits
# non-zero on any difference.
# Usage: analysis_sweep.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target analysis_sweep -j 2 >/dev/null
"$build/bench/analysis_sweep"
