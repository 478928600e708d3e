#!/usr/bin/env bash
# Builds and runs every test, then runs them again under AddressSanitizer (with
# UndefinedBehaviorSanitizer) and under ThreadSanitizer, then fuzzes each parser of outside input
# for a short fixed time.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
bash scripts/sanitize.sh address
bash scripts/sanitize.sh thread
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
