#!/usr/bin/env bash
# Builds and runs every test, then fuzzes each parser of outside input for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
