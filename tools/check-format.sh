#!/usr/bin/env bash
# Checks that every C++ source and header of the repository is formatted by the
# repository's .clang-format; lists the lines that are not and exits non-zero.
# The version is pinned: another clang-format release may format differently.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/deps.sh
install_missing clang-format-14

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror
echo "format: every source file is formatted"
