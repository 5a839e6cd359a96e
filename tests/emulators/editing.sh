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
emulator=$1
bin=$(realpath "$2")
skip() {
  echo "SKIPPED: $* is not installed"
  exit 77
}
for tool in Xvfb xdotool script "$emulator"; do command -v "$tool" >/dev/null || skip "$tool"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-editing.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

now_ms() { echo $(($(date +%s%N) / 1000000)); }
wait_for() {
  local ms=$1 end
  shift
  end=$(($(now_ms) + ms))
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.01
  done
}
size() { stat -c %s "$work/log" 2>/dev/null || echo 0; }
grown() { [ "$(size)" -gt "$1" ]; }
has() { grep -aqF -- "$1" "$work/log" 2>/dev/null; }

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
display_ready() { [ -s "$work/display" ]; }
wait_for 20000 display_ready || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
[ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8

cd "$work" || exit 1

# Starts mo-cfg in the emulator, its output logged afresh, and waits for
# the menu.
start() {
  rm -f "$work/log" "$work/status"
  "$emulator" -geometry 80x25+0+0 -e script -qfec "'$bin'; echo \$? >'$work/status'" "$work/log" \
    >"$work/emulator.log" 2>&1 &
  pids+=($!)
  if ! wait_for 30000 has "Select"; then
    echo "no main menu in $emulator"
    cat "$work/emulator.log"
    exit 1
  fi
  xdotool mousemove 5 5  # no window manager: the keyboard goes where the pointer is
}
ended() {
  wait_for 20000 test -s "$work/status" || { echo "FAIL: mo-cfg did not end"; exit 1; }
}
expect() {
  wait_for 5000 has "$1" || { echo "FAIL: \"$1\" not shown"; exit 1; }
}

# Types a key and waits for the screen to answer it (a typed key now and
# then lost by a loaded X server is typed again).
type_key() {
  local before attempt
  for attempt in 1 2 3; do
    before=$(size)
    xdotool key "$1"
    wait_for 4000 grown "$before" && return 0
    echo "note: $1 typed again"
  done
  echo "FAIL: no answer to $1"
  exit 1
}

start
type_key 1
wait_for 20000 has "Bindings" || { echo "FAIL: no key editor"; exit 1; }
type_key Tab
type_key slash
for k in l i n e space d e l; do type_key "$k"; done
expect "(1 of 72)"
for k in Escape space Up Up Up Return; do type_key "$k"; done
expect "moved:"
type_key Escape
xdotool key alt+x
ended
listed=$("$bin" --list-keys | grep -P '^39\t')
if [ "$listed" != $'39\tDelete Line\tCTRL-V' ]; then
  echo "FAIL: the filtered list's move in $emulator: $listed"
  exit 1
fi

start
type_key 2
wait_for 20000 has "Set Colors" || { echo "FAIL: no colour screen"; exit 1; }
# The log holds only what changed on the screen: the saved value tells
# what the keys did (without the undo it would be 3).
for i in 1 2 3 4 5 6 7 8 9 10; do type_key Down; done
type_key Right
type_key u
expect "undone:"
type_key Right
type_key Right
type_key F2
xdotool key Escape
ended
saved=$(sed -n 16p MO.CFG | tr -d '\r')
if [ "$saved" = 2 ]; then
  echo "PASS editing in $emulator: $listed; normalTextFg $saved"
else
  echo "FAIL: the colour screen saved normalTextFg '$saved' in $emulator"
  exit 1
fi
