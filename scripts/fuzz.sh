#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer in
# build-fuzz/, and runs each for SECONDS (default 60); FUZZ_TARGETS="scala_tuning" runs only the
# ones named. The corpus each target grows is kept in
# build-fuzz/corpus/ and carried into the next run; crashes are written to build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/setup.sh

launcher=()
if command -v ccache >/dev/null 2>&1; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONIMET_SANITIZE=ON -DSONIMET_FUZZ=ON -DSONIMET_WERROR=ON \
  -DSONIMET_BUILD_TESTS=OFF -DSONIMET_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_analyse_input fuzz_analyse_block fuzz_scala_tuning fuzz_seeds

out=build-fuzz
rm -rf "$out/seeds"
mkdir -p "$out/seeds/analyse_input" "$out/seeds/analyse_block" "$out/seeds/scala_tuning" \
  "$out/findings"
"$out/fuzz/fuzz_seeds" "$out/seeds/analyse_input" "$out/seeds/analyse_block" \
  "$out/seeds/scala_tuning"

# libvorbis keeps a small allocation of its own until the process ends.
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The targets run side by side, each with its own log printed when all are done: on two cores
# CI waits one period instead of three.
pids=()
names=()
for name in ${FUZZ_TARGETS:-analyse_input analyse_block scala_tuning}; do
  # Naming under any accepted scale takes microseconds: a second for one input is a hang.
  timeout=60
  if [ "$name" = scala_tuning ]; then timeout=1; fi
  mkdir -p "$out/corpus/$name"
  echo "fuzz: $name for $seconds s" >&2
  "$out/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=$timeout -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$out/findings/$name-" \
    "$out/corpus/$name" "$out/seeds/$name" >"$out/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done

status=0
for i in "${!pids[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    grep -E '^(Done|stat::number_of_executed_units|stat::new_units_added)' "$out/$name.log" \
      | sed "s/^/fuzz: $name: /" >&2 || true
  else
    tail -n 60 "$out/$name.log" >&2
    echo "fuzz: $name found a fault; the input is in $out/findings/" >&2
    status=1
  fi
done
exit $status
