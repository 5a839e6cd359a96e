#!/usr/bin/env bash
# ./run.sh        build mo-cfg and its help files, and start it in the current
#                 directory
# ./run.sh test   build everything (tests, benchmark) and run all tests
# ./run.sh tier   build everything and run the emulator tier alone
# ./run.sh bench  build everything and run the benchmark (mo-cfg as built and
#                 with the C++ runtime linked in, beside dialog)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${MO_CFG_BUILD_DIR:-$here/build}
jobs=${MO_CFG_JOBS:-$(nproc)}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v ninja >/dev/null || need+=(ninja-build)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/vterm.h ] || need+=(libvterm-dev)
# The terminal descriptions the tests start the program under (xterm-direct,
# tmux-256color, rxvt ...); a minimal system has only a handful.
case "${1:-}" in test | tier) ;; *) false ;; esac || [ -e /usr/share/terminfo/x/xterm-direct ] || [ -e /lib/terminfo/x/xterm-direct ] ||
  need+=(ncurses-term)
[ "${1:-}" != bench ] || [ -x /usr/bin/dialog ] || need+=(dialog)
[ "${1:-}" != bench ] || [ -x /usr/bin/whiptail ] || need+=(whiptail)
if [ ${#need[@]} -gt 0 ]; then
  echo "run.sh: installing ${need[*]}" >&2
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >&2
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# MO_CFG_CMAKE_ARGS: extra configure options for a new build directory
# (CI: -DMO_CFG_WERROR=ON, -DMO_CFG_SANITIZE=ON); CXX chooses the compiler.
read -r -a extra <<<"${MO_CFG_CMAKE_ARGS:-}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" "${generator[@]}" "${extra[@]}" >&2
elif [ "${1:-}" = bench ]; then
  # The peers' floors link with the peers' shared objects: looked for again,
  # as whiptail's may have been installed just now.
  cmake -S "$here" -B "$build" >&2
fi
# The program alone (its help files come with it) unless tests or the
# benchmark are to run.
case "${1:-}" in
  test | tier | bench) target=() ;;
  *) target=(--target mo-cfg) ;;
esac
cmake --build "$build" -j"$jobs" "${target[@]}" >&2

# The emulator tier (ctest label "emulators") after the rest and alone:
# its emulators, each on a display of its own, mostly wait, side by side.
# MO_CFG_EMULATORS=skip leaves it out (CI runs it once, in a step of its own).
tier_jobs=${MO_CFG_TIER_JOBS:-32}  # every test of the tier at once (17)
if [ "${1:-}" = test ]; then
  cd "$build"
  ctest --output-on-failure -j"$jobs" -LE emulators
  [ "${MO_CFG_EMULATORS:-}" = skip ] || ctest --output-on-failure -j"$tier_jobs" -L emulators
elif [ "${1:-}" = tier ]; then
  cd "$build" && ctest --output-on-failure -j"$tier_jobs" -L emulators
elif [ "${1:-}" = bench ]; then
  shift
  exec "$build/bench/mo-cfg-bench" --mo-cfg "$build/mo-cfg" "$@"
else
  exec "$build/mo-cfg" "$@"
fi
