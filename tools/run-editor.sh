#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_missing "${BUILD_PACKAGES[@]}" qt6-qpa-plugins

cmake --preset default
cmake --build --preset default -j "$(nproc)" --target tlkedit
exec ./build/app/tlkedit
