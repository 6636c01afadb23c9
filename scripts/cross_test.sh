#!/usr/bin/env bash
# Builds analysis/ and its tests for the other CPUs a tuner runs on (aarch64 and armhf, as on a
# Raspberry Pi, and 32-bit x86), statically linked, and runs them under qemu-user; then runs the
# same tests on this x86-64 built with -ffast-math and with -ffp-contract=fast. The readings must
# be the same, bit for bit, in every one of them.
#
# Usage: scripts/cross_test.sh [variant...]  (default: aarch64 armhf i386 fast-math contract)
# Build trees go to $SONIMET_CROSS_DIR (default build-cross/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
root=$(pwd)
out=${SONIMET_CROSS_DIR:-$root/build-cross}
gtest=/usr/src/googletest/googletest
# The project's one list of warnings; every build here fails on any of them.
warnings="$(grep '^-' cmake/warnings.txt | xargs) -Werror"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Contract into real fused multiply-adds where this CPU has them.
fma=
grep -qw fma /proc/cpuinfo && fma=-mfma

# Debian's kernel headers for x86 serve both word sizes, but only g++-multilib (which conflicts
# with the cross compilers) links them where -m32 looks: point there ourselves.
mkdir -p "$out/i386-include"
ln -sfn /usr/include/x86_64-linux-gnu/asm "$out/i386-include/asm"

# The project: only the analysis library, GoogleTest from Debian's sources, and the tests.
mkdir -p "$out/project"
cat >"$out/project/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(SonimetAnalysisOnOtherCpus LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
separate_arguments(fp_flags UNIX_COMMAND "\${SONIMET_FP_FLAGS}")

add_library(gtest STATIC $gtest/src/gtest-all.cc $gtest/src/gtest_main.cc)
target_include_directories(gtest SYSTEM PUBLIC $gtest/include PRIVATE $gtest)
target_compile_options(gtest PRIVATE -O1)  # quicker to build; its speed does not matter

file(GLOB analysis_sources CONFIGURE_DEPENDS $root/analysis/*.cpp)
add_library(analysis STATIC \${analysis_sources})
target_include_directories(analysis PUBLIC $root/analysis)
target_compile_options(analysis PRIVATE -O3 $warnings \${fp_flags})

file(GLOB test_sources CONFIGURE_DEPENDS $root/tests/analysis/*_test.cpp)
add_executable(analysis_tests \${test_sources})
target_include_directories(analysis_tests PRIVATE $root/tests/support $root/tests/analysis)
target_compile_options(analysis_tests PRIVATE $warnings \${fp_flags})
target_link_libraries(analysis_tests PRIVATE analysis gtest)
target_link_options(analysis_tests PRIVATE -static -pthread \${fp_flags})
EOF

# name | compiler | CPU flags | floating-point flags | runner (none: this CPU)
variants_table="
aarch64   | aarch64-linux-gnu-g++   |                                 |             | qemu-aarch64
armhf     | arm-linux-gnueabihf-g++ |                                 |             | qemu-arm
i386      | g++-12                  | -m32 -isystem $out/i386-include |             | qemu-i386
fast-math | g++                     |                                 | -ffast-math |
contract  | g++                     |                                 | -ffp-contract=fast $fma |
"

wanted=("$@")
# The slowest under its emulator first, so that the others build and run beside it.
[ ${#wanted[@]} -eq 0 ] && wanted=(i386 aarch64 armhf fast-math contract)

failed=()
started=()  # variants whose tests run in the background, in order
for name in "${wanted[@]}"; do
  line=$(grep -E "^$name +\|" <<<"$variants_table" || true)
  if [ -z "$line" ]; then
    echo "cross_test: unknown variant '$name'" >&2
    exit 2
  fi
  IFS='|' read -r _ compiler cpu_flags fp_flags runner <<<"$line"
  compiler=$(xargs <<<"$compiler"); cpu_flags=$(xargs <<<"$cpu_flags")
  fp_flags=$(xargs <<<"$fp_flags"); runner=$(xargs <<<"$runner")
  dir="$out/$name"
  echo "== $name: $compiler $cpu_flags $fp_flags${runner:+ under $runner}"
  start=$SECONDS
  cmake -S "$out/project" -B "$dir" -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_CXX_FLAGS="-O2 $cpu_flags" -DSONIMET_FP_FLAGS="$fp_flags" \
    -DCMAKE_TRY_COMPILE_TARGET_TYPE=STATIC_LIBRARY "${launcher[@]}" >/dev/null
  cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" 2>&1 || {
    cat "$dir/build.log" >&2
    failed+=("$name (build)")
    continue
  }
  # shellcheck disable=SC2086  # an empty runner runs the native binary
  # The tests run while the next variant builds: under an emulator they take a core for minutes.
  rm -f "$dir/test.status"
  (
    $runner "$dir/analysis_tests" --gtest_brief=1 >"$dir/test.log" 2>&1
    echo "$? $((SECONDS - start))" >"$dir/test.status"
  ) &
  started+=("$name")
done
wait
for name in "${started[@]}"; do
  dir="$out/$name"
  read -r status took <"$dir/test.status"
  if [ "$status" -eq 0 ]; then
    echo "   $name passed: $(grep -E '^\[  PASSED' "$dir/test.log") ($took s)"
  else
    cat "$dir/test.log" >&2
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "cross_test: FAILED: ${failed[*]}" >&2
  exit 1
fi
echo "cross_test: all passed"
