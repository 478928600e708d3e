#!/usr/bin/env bash
# Builds the tests under a sanitizer and runs them: `address` (AddressSanitizer with
# UndefinedBehaviorSanitizer, the `asan` preset, into build-asan) or `thread` (ThreadSanitizer, the
# `tsan` preset, into build-tsan). Both are optimised lightly and leave the benchmarks out, so that a
# small CI machine gets through quickly, and both run every test, the desktop application's
# included when Qt is there. ThreadSanitizer reads tests/thread-sanitizer.supp for the races it
# would report inside Qt and libheif, which are not built with it.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: sanitize.sh address|thread}
case "$kind" in
  address) preset=asan ;;
  thread) preset=tsan ;;
  *) echo "usage: sanitize.sh address|thread" >&2; exit 2 ;;
esac

ui=${FOTOLODE_BUILD_UI:-ON}
if ! pkg-config --exists Qt6Widgets 2>/dev/null; then ui=OFF; fi

cmake --preset "$preset" --no-warn-unused-cli -DFOTOLODE_BUILD_UI="$ui" >/dev/null
cmake --build --preset "$preset"
# A report fails the test that caused it: UndefinedBehaviorSanitizer stops at the first, and the
# other two make the process exit with an error status.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --preset "$preset" -j "$(nproc)"
