# Busy loops on the cores a stress run is pinned to, sourced by
# tests/e2e/stress.sh and tests/emulators/busy.sh:
#
#   start_busy_loops CORES [COUNT]   COUNT loops (default one a core) on
#                                    CORES (as taskset -c takes them)
#   stop_busy_loops                  ends them (the caller's EXIT trap)
busy_loops=()
start_busy_loops() {
  local cores=$1 count=${2:-} loop core_list
  IFS=, read -r -a core_list <<<"$cores"
  count=${count:-${#core_list[@]}}
  for ((loop = 0; loop < count; loop++)); do
    taskset -c "$cores" sh -c 'while :; do :; done' &
    busy_loops+=($!)
  done
}
stop_busy_loops() { [ ${#busy_loops[@]} -eq 0 ] || kill "${busy_loops[@]}" 2>/dev/null || true; }
