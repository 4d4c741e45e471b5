#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it on FILE, or, given no
# file, on a small generated sample table so that there is something to look at.
# Usage: tools/run-editor.sh [FILE]
set -euo pipefail
# Named from where the script was called, before moving to the repository.
file=""
[ $# -gt 0 ] && file=$(realpath -m -- "$1")
cd "$(dirname "$0")/.."
source tools/deps.sh
install_missing "${BUILD_PACKAGES[@]}" qt6-qpa-plugins

cmake --preset default
cmake --build --preset default -j "$(nproc)" --target tlkedit tlktool
if [ -z "$file" ]; then
    # Made once and then kept: changes saved to it stay.
    file=$PWD/build/sample.tlk
    [ -f "$file" ] || ./build/cli/tlktool sample "$file"
fi
exec ./build/app/tlkedit "$file"
