#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, build-fuzz) and runs them one after another,
# each for an equal share of SECONDS (default 60): the loader, the JSON lines, CSV
# and PO readers, the TMX reader and the glossary's CSV and TBX readers, or only the
# targets named. Each starts from its seeds in fuzz/corpus/NAME (the loader's also from
# tests/data) with the tokens in fuzz/NAME.dict. Exits non-zero when a fuzzer finds a
# crash, a leak or a broken round trip; the input that caused it is kept in
# build-fuzz/artifacts/NAME/.
#
#   tools/fuzz.sh [SECONDS] [load|jsonl|csv|po|tmx|glossary-csv|glossary-tbx]...
set -euo pipefail

seconds=${1:-60}
case $seconds in
  '' | *[!0-9]*) echo "usage: tools/fuzz.sh [SECONDS] [load|jsonl|csv|po|tmx|glossary-csv|glossary-tbx]..." >&2; exit 2 ;;
esac
shift $(($# > 0 ? 1 : 0))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(load jsonl csv po tmx glossary-csv glossary-tbx); fi
for name in "${targets[@]}"; do
  case $name in
    load | jsonl | csv | po | tmx | glossary-csv | glossary-tbx) ;;
    *) echo "fuzz: no target $name (load, jsonl, csv, po, tmx, glossary-csv, glossary-tbx)" >&2; exit 2 ;;
  esac
done
share=$((seconds / ${#targets[@]}))
if [ "$share" -lt 1 ]; then share=1; fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
cd "$root"
source tools/deps.sh
install_missing cmake make pkg-config libicu-dev libxml2-dev clang-14 libclang-rt-14-dev
cmake --preset fuzz >/dev/null
fuzzers=()
for name in "${targets[@]}"; do fuzzers+=("tlk_${name}_fuzzer"); done
nice cmake --build "$build" -j2 --target "${fuzzers[@]}"

for name in "${targets[@]}"; do
  # New inputs go to the first folder; the seed folders are only read.
  work=$build/fuzz-corpus/$name
  artifacts=$build/artifacts/$name
  mkdir -p "$work" "$artifacts"
  seeds=("$root/fuzz/corpus/$name")
  if [ "$name" = load ] && [ -d "$root/tests/data" ]; then seeds+=("$root/tests/data"); fi

  echo "== fuzz: $name for $share s"
  status=0
  "$build/fuzz/tlk_${name}_fuzzer" \
    -max_total_time="$share" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/fuzz/$name.dict" -artifact_prefix="$artifacts/" \
    "$work" "${seeds[@]}" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name stopped with status $status; see $artifacts" >&2
    exit "$status"
  fi
done
echo "fuzz: no crash in ${targets[*]} ($share s each)"
