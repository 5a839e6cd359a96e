#!/usr/bin/env bash
# Editing in a real terminal emulator, typed as a user would through XTEST
# on a private Xvfb display:
#
#   editing.sh EMULATOR-COMMAND MO-CFG
#
# First run, the key editor's list: TAB, "/" and "line del" narrow the list
# to Delete Line ("(1 of 72)" on the status row); ESC gives every key back
# with Delete Line's CTRL-Y still selected; SPACE tags it, three Up go to
# the free CTRL-V, ENTER moves the function there and says so, ESC closes
# the list and ALT-X saves: --list-keys must show Delete Line on CTRL-V.
# Second run, the colour screen: ten Down select Normal Text - Foreground,
# Right steps it to 1 Blue, u takes that back ("undone:"), two Right step it
# to 2 Green, F2 saves and ESC leaves: MO.CFG's line 16 must be 2 (3 had u
# done nothing). Each key
# is typed once the screen answered the one before (both screens drop keys
# typed ahead).
#
# Exit status 0 when all holds, 1 otherwise, 77 (skipped) when a tool is not
# installed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emulator=$1
bin=$(realpath "$2")
. "$here/session.sh"
session_start editing "$emulator"
cd "$work" || exit 1

ended() {
  wait_for 20000 test -s "$work/status" || { echo "FAIL: mo-cfg did not end"; exit 1; }
}
expect() {
  wait_for 5000 record_has "$1" || { echo "FAIL: \"$1\" not shown"; exit 1; }
}

run_recorded "$emulator" "$bin"
type_key 1
wait_for 20000 record_has "Bindings" || { echo "FAIL: no key editor"; exit 1; }
type_key Tab
type_key slash
for k in l i n e space d e l; do type_key "$k"; done
expect "(1 of 72)"
for k in Escape space Up Up Up Return; do type_key "$k"; done
expect "moved:"
type_key Escape
type_key_once alt+x test -s "$work/status"
ended
listed=$("$bin" --list-keys | grep -P '^39\t')
if [ "$listed" != $'39\tDelete Line\tCTRL-V' ]; then
  echo "FAIL: the filtered list's move in $emulator: $listed"
  exit 1
fi

run_recorded "$emulator" "$bin"
type_key 2
wait_for 20000 record_has "Set Colors" || { echo "FAIL: no colour screen"; exit 1; }
# The log holds only what changed on the screen: the saved value tells
# what the keys did (without the undo it would be 3).
for i in 1 2 3 4 5 6 7 8 9 10; do type_key Down; done
type_key Right
type_key u
expect "undone:"
type_key Right
type_key Right
type_key F2
type_key_once Escape test -s "$work/status"
ended
saved=$(sed -n 16p MO.CFG | tr -d '\r')
if [ "$saved" = 2 ]; then
  echo "PASS editing in $emulator: $listed; normalTextFg $saved"
else
  echo "FAIL: the colour screen saved normalTextFg '$saved' in $emulator"
  exit 1
fi
