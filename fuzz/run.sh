#!/bin/sh
# Builds the fuzz targets in build-fuzz (clang, libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each one for SECONDS (default 60)
# from its seed corpus in fuzz/corpus/<target>/, all of them at once.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# New inputs go to build-fuzz/corpus/<target>/, crash inputs to
# build-fuzz/crashes/; FUZZ_FLAGS adds libFuzzer options (such as
# -use_value_profile=1). Exits 1 when a target found a crash, a leak or a
# broken invariant.
set -eu

cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
# Every target: one for each fuzz/NAME_fuzzer.cpp.
all=$(for f in fuzz/*_fuzzer.cpp; do basename "$f" _fuzzer.cpp; done)
targets=${*:-$all}
build=build-fuzz

if [ ! -f "$build/build.ninja" ]; then
  # MO_CFG_CMAKE_ARGS: extra configure options (CI: -DMO_CFG_WERROR=ON).
  CXX=${CXX:-clang++} cmake -S . -B "$build" -G Ninja -DMO_CFG_FUZZ=ON -DMO_CFG_TESTS=OFF \
    -DMO_CFG_BENCH=OFF ${MO_CFG_CMAKE_ARGS:-}
fi
cmake --build "$build" --target fuzzers -j"${MO_CFG_JOBS:-$(nproc)}"

# Each target saves files in a scratch directory under TMPDIR; in memory
# the saves' flushes to the disk cost nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# The targets run side by side, each for SECONDS of wall time, and are
# reported in turn when all have ended.
mkdir -p "$build/crashes"
pids=""
for target in $targets; do
  work="$build/corpus/$target"
  mkdir -p "$work"
  extra=""
  [ -f "fuzz/$target.dict" ] && extra="-dict=fuzz/$target.dict"
  "$build/fuzz/fuzz-$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" $extra ${FUZZ_FLAGS:-} \
    "$work" "fuzz/corpus/$target" >"$build/fuzz-$target.log" 2>&1 &
  pids="$pids $!"
done
status=0
for target in $targets; do
  pid=${pids# }
  pid=${pid%% *}
  pids=${pids# $pid}
  log="$build/fuzz-$target.log"
  echo "== $target: $seconds s"
  if wait "$pid"; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tail -2
  else
    status=1
    grep -E 'ERROR|invariant|SUMMARY|Test unit written' "$log" | head -5
    echo "   full log: $log"
  fi
done
exit $status
