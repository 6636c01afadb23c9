#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tuner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target sonimet -j "$(nproc)"
exec ./build/app/sonimet "$@"
