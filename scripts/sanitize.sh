#!/usr/bin/env bash
# Builds the tests under a sanitizer and runs them: `address` (AddressSanitizer with
# UndefinedBehaviorSanitizer, into build-asan) or `thread` (ThreadSanitizer, into build-tsan).
# Optimised lightly and without benchmarks so that a small CI machine gets through quickly. The
# desktop application's tests run under AddressSanitizer when Qt is there; ThreadSanitizer keeps to
# the core, since Qt's own threads are not instrumented and would only report noise.
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:?usage: sanitize.sh address|thread}
case "$kind" in
  address) dir=build-asan ;;
  thread) dir=build-tsan ;;
  *) echo "usage: sanitize.sh address|thread" >&2; exit 2 ;;
esac

ui=${FOTOLODE_BUILD_UI:-ON}
if [ "$kind" = thread ] || ! pkg-config --exists Qt6Widgets 2>/dev/null; then ui=OFF; fi

cmake -S . -B "$dir" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DFOTOLODE_WERROR=ON -DFOTOLODE_SANITIZE="$kind" -DFOTOLODE_BUILD_BENCH=OFF \
  -DFOTOLODE_BUILD_UI="$ui" >/dev/null
cmake --build "$dir"
# A report fails the test that caused it: UndefinedBehaviorSanitizer stops at the first, and the
# other two make the process exit with an error status.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:check_initialization_order=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-second_deadlock_stack=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
