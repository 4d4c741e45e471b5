#!/usr/bin/env bash
# Builds the libFuzzer target over the talk-table loader (clang, build-fuzz) and runs
# it for a number of seconds (default 60), starting from the seed tables in
# fuzz/corpus and tests/data. Exits non-zero when the fuzzer finds a crash, a leak
# or a broken round trip; the input that caused it is kept in build-fuzz/artifacts/.
#
#   tools/fuzz.sh [SECONDS]
set -euo pipefail

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cd "$root"
source tools/deps.sh
install_missing cmake make pkg-config libicu-dev clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build "$build" -j2 --target tlk_load_fuzzer

# New inputs go to the first folder; the seed folders are only read.
work=$build/fuzz-corpus
artifacts=$build/artifacts
mkdir -p "$work" "$artifacts"
seeds=("$root/fuzz/corpus")
if [ -d "$root/tests/data" ]; then seeds+=("$root/tests/data"); fi

status=0
"$build/fuzz/tlk_load_fuzzer" \
  -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/fuzz/tlk.dict" -artifact_prefix="$artifacts/" \
  "$work" "${seeds[@]}" || status=$?

if [ "$status" -ne 0 ]; then
  echo "fuzz: the fuzzer stopped with status $status; see $artifacts" >&2
  exit "$status"
fi
echo "fuzz: no crash in $seconds s"
