#!/usr/bin/env bash
# The emulator tier's key and colour test (keys.sh) in the terminals that
# pull in a desktop, by hand: konsole, gnome-terminal and qterminal (each
# under a D-Bus session of its own). CI runs them in the tier as well.
#
#   desktop.sh [TERMINAL...]
#
# With no TERMINAL, all three. mo-cfg is the one built in build/ (./run.sh
# test), or MO_CFG_BIN; mo-cfg-screen-text the one built beside it. A
# terminal that is not installed is skipped with a message. Exit status 0 when every terminal that ran passed, 1 otherwise.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${MO_CFG_BIN:-$here/../../build/mo-cfg}
screen_text=$(dirname "$bin")/tests/emulators/mo-cfg-screen-text
for f in "$bin" "$screen_text"; do
  [ -x "$f" ] || { echo "desktop.sh: no $f: build it first (./run.sh test)" >&2; exit 2; }
done
[ $# -gt 0 ] || set -- konsole gnome-terminal qterminal
failed=()
for terminal in "$@"; do
  echo "== $terminal"
  "$here/keys.sh" "$terminal" "$bin" "$screen_text"
  status=$?
  [ $status -eq 0 ] || [ $status -eq 77 ] || failed+=("$terminal")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
echo "passed (or skipped): $*"
