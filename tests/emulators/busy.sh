#!/usr/bin/env bash
# tests/emulators/busy.sh [N [CTEST-OPTION...]]: runs the emulator tier
# (ctest -L emulators, every test of it side by side) N times in a row
# (default 5) pinned to two cores, beside a CPU hog on each of them, and
# prints each run's time and failures, and any process or work directory of
# the tier left after it (a test must leave none). Build first (./run.sh test).
# Options after N go to ctest: `-R kitty` runs only the tests it names.
#
# MO_CFG_BUILD_DIR: the build directory (default: build/ of this checkout).
# MO_CFG_STRESS_CORES: the cores to pin to (default 0,1).
# MO_CFG_STRESS_HOGS: how many busy loops share those cores (default: one
# per core).
# The logs of failed runs are kept in build/Testing; their directory is
# printed at the end. Exit status 0 when every run passed and left nothing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${MO_CFG_BUILD_DIR:-$here/build}
cores=${MO_CFG_STRESS_CORES:-0,1}
runs=${1:-5}
case $runs in '' | *[!0-9]*) echo "usage: $0 [N [CTEST-OPTION...]]" >&2; exit 2 ;; esac
shift $(($# > 0 ? 1 : 0))
[ -f "$build/CTestTestfile.cmake" ] || { echo "$0: no test suite in $build (run ./run.sh test first)" >&2; exit 2; }

. "$here/tests/support/busy_loops.sh"
trap stop_busy_loops EXIT
trap 'exit 130' INT TERM
start_busy_loops "$cores" "${MO_CFG_STRESS_HOGS:-}"

# The tests make their work directories in a directory of this script's
# own (TMPDIR), so that what they leave is told from what other runs of the
# tier on the machine have: the processes that they started (session.sh
# marks them all with their work directory), and the work directories.
tmp=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-busy.XXXXXX")
trap 'stop_busy_loops; rm -rf "$tmp"' EXIT
left_behind() {
  local f
  for f in $(grep -lzF "MO_CFG_TIER_SESSION=$tmp/" /proc/[0-9]*/environ 2>/dev/null); do
    f=${f#/proc/}
    ps -o pid=,etime=,args= -p "${f%/environ}" 2>/dev/null || true
  done
  ls -d "$tmp"/* 2>/dev/null || true
}

mkdir -p "$build/Testing"
logs=$(mktemp -d "$build/Testing/busy.XXXXXX")
bad=0
for ((run = 1; run <= runs; run++)); do
  log=$logs/run-$run.log
  start=$(date +%s)
  status=0
  (cd "$build" && TMPDIR=$tmp taskset -c "$cores" ctest -L emulators -j 32 --output-on-failure "$@") >"$log" 2>&1 ||
    status=$?
  seconds=$(($(date +%s) - start))
  failed=$(sed -n '/tests FAILED:/,$s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" | tr '\n' ' ')
  summary=$(grep -E 'tests passed' "$log" || echo "no summary")
  echo "run $run: ${seconds} s, $summary${failed:+: $failed}"
  left=$(left_behind)
  if [ -n "$left" ]; then
    echo "  left running after it:"
    echo "$left" | sed 's/^/    /'
  fi
  if [ $status -eq 0 ] && [ -z "$left" ]; then rm -f "$log"; else bad=$((bad + 1)); fi
  rm -rf "${tmp:?}"/*
done
echo "$bad of $runs runs failed or left processes (cores $cores, ${#busy_loops[@]} hogs)"
if [ $bad -gt 0 ]; then
  echo "logs of the failed runs: $logs"
  exit 1
fi
rmdir "$logs"
