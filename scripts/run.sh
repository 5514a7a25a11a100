#!/usr/bin/env bash
# Builds the program (optimised) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j "$(nproc)"
if [ -x build/release/bin/velvix ]; then
  exec build/release/bin/velvix "$@"
else
  echo "Built everything in build/release/bin; the program itself is not part of this build yet."
fi
