#!/usr/bin/env bash
# Runs the built test suites several times in a row while every core is kept busy and other X
# servers start and stop beside them, the way a loaded CI machine treats them. A test that waits
# on a fixed time, or takes a display number someone else may take, fails here first.
#
# Usage: scripts/soak_test.sh [RUNS]   (default 3; run scripts/test.sh once first to build)
# Exit status 0 when every run of both suites passed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
for dir in build build-asan; do
  [ -f "$dir/CTestTestfile.cmake" ] || { echo "soak: $dir is not built (run scripts/test.sh)" >&2; exit 2; }
done

load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap stop_load EXIT

# One busy loop a core, at the tests' own priority.
for _ in $(seq "$(nproc)"); do
  (while :; do :; done) &
  load_pids+=($!)
done
# X servers coming and going, each on a number it picks itself, as other users' sessions would.
(
  while :; do
    Xvfb -displayfd 1 -nolisten tcp >/dev/null 2>&1 &
    xpid=$!
    sleep 1.5
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  done
) &
load_pids+=($!)

export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
jobs=$(nproc)
passed=0
failed=0
for run in $(seq "$runs"); do
  for dir in build build-asan; do
    start=$SECONDS
    if (cd "$dir" && ctest --output-on-failure -j "$jobs" >"ctest-soak-$run.log" 2>&1); then
      passed=$((passed + 1))
      echo "soak: run $run, $dir passed in $((SECONDS - start)) s"
    else
      failed=$((failed + 1))
      echo "soak: run $run, $dir FAILED in $((SECONDS - start)) s; see $dir/ctest-soak-$run.log"
      grep -E '\(Failed|\(Timeout|\*\*\*' "$dir/ctest-soak-$run.log" | head -20 || true
    fi
  done
done
echo "soak: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
