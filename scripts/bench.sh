#!/usr/bin/env bash
# Builds and runs the benchmarks; figures go to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
for bench in build/bench/bench_*; do "$bench" "$@"; done
