#!/usr/bin/env bash
# The key editor's find prompt in a real terminal emulator, typed as a user
# would through XTEST on a private Xvfb display:
#
#   find.sh EMULATOR-COMMAND MO-CFG
#
# In the key editor "/" and "delete l" put the cursor on Delete Line's key
# (CTRL-Y); ESC ends the prompt there, SPACE tags the key, three Up go to
# the free CTRL-V, ENTER moves the function there and ALT-X saves. The saved
# MO.KEY must have Delete Line on CTRL-V. Each key is typed once the screen
# answered the one before (the editor drops keys typed ahead).
#
# Exit status 0 when it does, 1 otherwise, 77 (skipped) when a tool is not
# installed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emulator=$1
bin=$(realpath "$2")
. "$here/session.sh"
session_start find "$emulator"
cd "$work" || exit 1
run_recorded "$emulator" "$bin"

type_key 1
wait_for 20000 record_has "Bindings" || { echo "FAIL: no key editor"; exit 1; }
type_key slash
for k in d e l e t e space l; do type_key "$k"; done
wait_for 5000 record_has "Find:" || { echo "FAIL: no find prompt"; exit 1; }
for k in Escape space Up Up Up Return; do type_key "$k"; done
type_key_once alt+x test -s "$work/status"
wait_for 20000 test -s "$work/status" || { echo "FAIL: mo-cfg did not end"; exit 1; }
listed=$("$bin" --list-keys | grep -P '^39\t')
if [ "$listed" = $'39\tDelete Line\tCTRL-V' ]; then
  echo "PASS find in $emulator: $listed"
else
  echo "FAIL find in $emulator: $listed"
  exit 1
fi
