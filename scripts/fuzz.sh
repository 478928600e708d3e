#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number of seconds (default
# 60) from a seed corpus made by the fixture builder, then replays every input under valgrind. Any
# crash, leak, sanitizer or valgrind report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bash scripts/install-dependencies.sh
# The `fuzz` preset: clang, warnings as errors, only the fuzz targets and what they reach.
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
seeds=build-fuzz/seeds
rm -rf "$seeds" && build-fuzz/fuzz/fotolode-fuzz-seeds "$seeds"
# Each target runs on one core, so several run at once: as many as there are cores, and no more
# than the memory holds at each one's limit of 2 GB (with room to spare for the rest).
cores=$(nproc)
memory_gb=$(( $(awk '/MemAvailable/ {print $2}' /proc/meminfo) / 1048576 ))
jobs=$(( memory_gb / 3 ))
[ "$jobs" -gt "$cores" ] && jobs=$cores
[ "$jobs" -lt 1 ] && jobs=1

fuzz_one() {
  local target=$1 name corpus limits=()
  name=$(basename "$target")
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  # The property-list seeds include inputs of up to 2.6 MB that once crashed the readers; without
  # this libFuzzer would cut them to its default largest input of 1 MB.
  case "$name" in
    fuzz_property_list|fuzz_legacy_manifest) limits=(-max_len=3000000) ;;
  esac
  if ! "$target" "${limits[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="build-fuzz/$name-" "$corpus" "$seeds/$name" >"build-fuzz/$name.log" 2>&1; then
    echo "$name found a problem:"; tail -40 "build-fuzz/$name.log"; touch "build-fuzz/$name.failed"; return 1
  fi
  echo "$name: $(grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" || echo 'no stats')"
}

echo "== fuzzing each target for ${seconds}s, $jobs at a time"
# Each run leaves a mark when it fails, so no failure is lost however the runs end.
rm -f build-fuzz/*.failed
for target in build-fuzz/fuzz/fuzz_*; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  fuzz_one "$target" &
done
wait

# FFmpeg, libheif, libjpeg, Exiv2, SQLite and libplist are not instrumented: AddressSanitizer sees
# none of their stores past the end of a buffer of ours, which may corrupt the heap without a word
# until much later. Every target's inputs, seeds and all it found, are replayed by the release
# build under valgrind, which fails on the first such store or read.
echo "== replaying each target's inputs under valgrind, $jobs at a time"
cmake --preset release >/dev/null
cmake --build --preset release --target fotolode_fuzz_replays
replay_one() {
  local replay=$1 name suppressions=()
  name=${replay#build/fuzz/replay/replay_}
  # A target's own suppressions name what a library it calls is known to do, and why.
  [ -f "fuzz/replay/$name.supp" ] && suppressions=(--suppressions="fuzz/replay/$name.supp")
  if ! valgrind --quiet --error-exitcode=99 "${suppressions[@]}" "$replay" "build-fuzz/corpus/$name" "$seeds/$name" \
       >"build-fuzz/$name.replay.log" 2>&1; then
    echo "$name's inputs under valgrind found a problem:"; tail -40 "build-fuzz/$name.replay.log"
    touch "build-fuzz/$name.failed"; return 1
  fi
  echo "$name: $(tail -1 "build-fuzz/$name.replay.log")"
}
for replay in build/fuzz/replay/replay_fuzz_*; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  replay_one "$replay" &
done
wait
if compgen -G "build-fuzz/*.failed" >/dev/null; then
  exit 1
fi
