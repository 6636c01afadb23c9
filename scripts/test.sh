#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once as built for use, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

# Warnings fail the build here (and so in CI); a plain cmake build only prints them. No test runs
# the benchmarks, so they are left out here; CI builds them once (.ci/run).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONIMET_BUILD_TESTS=ON \
  -DSONIMET_BUILD_BENCH=OFF -DSONIMET_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs")

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DSONIMET_SANITIZE=ON -DSONIMET_BUILD_TESTS=ON \
  -DSONIMET_BUILD_BENCH=OFF -DSONIMET_WERROR=ON >/dev/null
cmake --build build-asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure -j "$jobs")
