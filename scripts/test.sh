#!/usr/bin/env bash
# Checks the layout of the C++ files, builds and runs every test, then runs them again under
# AddressSanitizer (with UndefinedBehaviorSanitizer) and under ThreadSanitizer, then fuzzes each
# parser of outside input for a short fixed time (FUZZ_SECONDS each, 60 by default). Each stage
# says how long it took.
set -euo pipefail
cd "$(dirname "$0")/.."

stage() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - started)) s"
}

bash scripts/install-dependencies.sh

# The four build trees take about 7.5 GB; a disk that fills part way through fails with compiler
# errors that say nothing of the cause, so say it first.
for folder in . "${TMPDIR:-/tmp}"; do
  [ "$folder" != . ] && [ "$(stat -c %d "$folder")" = "$(stat -c %d .)" ] && continue
  free_kb=$(df -Pk "$folder" | awk 'NR == 2 { print $4 }')
  if [ "${free_kb:-0}" -lt $((8 * 1024 * 1024)) ]; then
    echo "warning: $((free_kb / 1024)) MB free in $(cd "$folder" && pwd); the builds and tests need about 8 GB" >&2
  fi
done

stage "layout" bash scripts/check-format.sh
stage "build" bash scripts/build.sh
stage "tests" ctest --preset release -j "$(nproc)"
stage "tests under AddressSanitizer" bash scripts/sanitize.sh address
stage "tests under ThreadSanitizer" bash scripts/sanitize.sh thread
stage "fuzzing" bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
