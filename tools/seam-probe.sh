#!/usr/bin/env bash
# Builds one seam probe of the test suite (a source of one include, compiled
# as a source of one library) and checks how that ends: "builds", or "fails"
# because the header is out of the library's reach (missing, or one of the
# headers refused to it). A failure for any other reason is a fault of the
# probe, and so is a build that should not have been.
# Usage: tools/seam-probe.sh BUILD_DIR TARGET builds|fails
set -uo pipefail
out=$(cmake --build "$1" --target "$2" 2>&1)
status=$?
case $3 in
  builds)
    [ $status -eq 0 ] && exit 0
    echo "$out"
    echo "seam-probe.sh: $2 did not build" ;;
  fails)
    if [ $status -ne 0 ] &&
       grep -qE "No such file or directory|file not found|is the terminal backend's" <<<"$out"; then
      exit 0
    fi
    echo "$out"
    if [ $status -eq 0 ]; then
      echo "seam-probe.sh: $2 built: its include is not refused"
    else
      echo "seam-probe.sh: $2 failed, but not for an include out of reach"
    fi ;;
  *) echo "usage: seam-probe.sh BUILD_DIR TARGET builds|fails" ;;
esac
exit 1
