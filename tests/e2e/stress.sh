#!/usr/bin/env bash
# tests/e2e/stress.sh [N [CTEST-OPTION...]]: runs the whole built test suite
# N times (default 20) pinned to two cores, beside a CPU hog on each of them,
# and prints how many runs failed and which tests. Build first (./run.sh
# test). Options after N go to ctest: `-LE emulators` leaves out the
# emulator tier, `-R ColorScreen` runs only the tests it names.
#
# MO_CFG_BUILD_DIR: the build directory (default: build/ of this checkout).
# MO_CFG_STRESS_CORES: the cores to pin to (default 0,1).
# MO_CFG_STRESS_HOGS: how many busy loops share those cores (default: one
# per core).
# The logs of failed runs are kept in build/Testing; their directory is
# printed at the end.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${MO_CFG_BUILD_DIR:-$here/build}
cores=${MO_CFG_STRESS_CORES:-0,1}
runs=${1:-20}
case $runs in '' | *[!0-9]*) echo "usage: $0 [N [CTEST-OPTION...]]" >&2; exit 2 ;; esac
shift $(($# > 0 ? 1 : 0))
ctestOptions=("$@")
[ -f "$build/CTestTestfile.cmake" ] || { echo "$0: no test suite in $build (run ./run.sh test first)" >&2; exit 2; }

IFS=, read -r -a coreList <<<"$cores"
. "$here/tests/support/busy_loops.sh"
trap stop_busy_loops EXIT
trap 'exit 130' INT TERM
# Busy loops on the same cores, at the suite's own priority.
start_busy_loops "$cores" "${MO_CFG_STRESS_HOGS:-}"

mkdir -p "$build/Testing"
logs=$(mktemp -d "$build/Testing/stress.XXXXXX")
failedRuns=0
declare -A failures=()
start=$(date +%s)
for ((run = 1; run <= runs; run++)); do
  log=$logs/run-$run.log
  if (cd "$build" && taskset -c "$cores" ctest --output-on-failure -j"${#coreList[@]}" ${ctestOptions[@]+"${ctestOptions[@]}"}) >"$log" 2>&1; then
    rm -f "$log"
    printf '.'
  else
    failedRuns=$((failedRuns + 1))
    printf 'F'
    # ctest's summary: "  12 - Suite.Test (Failed)" lines after "tests FAILED:".
    while read -r name; do
      failures[$name]=$((${failures[$name]:-0} + 1))
    done < <(sed -n '/tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log")
  fi
done
echo
echo "$failedRuns of $runs runs failed ($(($(date +%s) - start)) s, cores $cores, ${#busy_loops[@]} hogs${ctestOptions[*]+, ctest ${ctestOptions[*]}})"
for name in "${!failures[@]}"; do
  echo "  $name: ${failures[$name]}"
done | sort
if [ "$failedRuns" -gt 0 ]; then
  echo "logs of the failed runs: $logs"
  exit 1
fi
rmdir "$logs"
