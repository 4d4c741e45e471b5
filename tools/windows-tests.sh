#!/usr/bin/env bash
# Cross-builds the core, tlktool and their tests for 64-bit Windows and runs the tests
# under Wine. Usage: tools/windows-tests.sh [BUILD-FOLDER]  (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/windows-common.sh
build=${1:-build-windows}

install_windows_tools
build_windows_prefix "$build/prefix"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$WINDOWS_TOOLCHAIN" \
    -DTLK_WINDOWS_PREFIX="$(cd "$build/prefix" && pwd)" -DCMAKE_BUILD_TYPE=Release \
    -DTLK_WERROR=ON -DTLK_BUILD_GUI=OFF -DTLK_BUILD_BENCH=OFF -DTLK_BUILD_TESTS=ON
cmake --build "$build" -j "$(nproc)"

trap stop_wine EXIT
start_wine "$build/wine"
ctest --test-dir "$build" -j "$(nproc)" --output-on-failure
