#!/usr/bin/env bash
# Builds everything twice (optimised, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELVIX_WERROR=ON
cmake --build build/release -j "$jobs"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELVIX_WERROR=ON -DVELVIX_SANITIZE=ON -DVELVIX_BENCH=OFF
cmake --build build/asan -j "$jobs"

echo "== tests: optimised build"
ctest --test-dir build/release -j "$jobs" --output-on-failure --no-tests=error
echo "== tests: sanitizer build"
ctest --test-dir build/asan -j "$jobs" --output-on-failure --no-tests=error
