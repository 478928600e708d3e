#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default
# 60) from a seed corpus made by the fixture builder. Any crash, leak or sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-dependencies.sh
# The `fuzz` preset: clang, warnings as errors, only the fuzz targets and what they reach.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
seeds=build-fuzz/seeds
rm -rf "$seeds" && build-fuzz/fuzz/fotolode-fuzz-seeds "$seeds"
status=0
for target in build-fuzz/fuzz/fuzz_*; do
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  # The property-list seeds include inputs of up to 2.6 MB that once crashed the readers; without
  # this libFuzzer would cut them to its default largest input of 1 MB.
  limits=()
  case "$name" in
    fuzz_property_list|fuzz_legacy_manifest) limits=(-max_len=3000000) ;;
  esac
  echo "== fuzzing $name for ${seconds}s"
  if ! "$target" "${limits[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="build-fuzz/$name-" "$corpus" "$seeds/$name" >"build-fuzz/$name.log" 2>&1; then
    echo "$name found a problem:"; tail -40 "build-fuzz/$name.log"; status=1
  else
    grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" || true
  fi
done
exit $status
