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
emulator=$1
bin=$(realpath "$2")
skip() {
  echo "SKIPPED: $* is not installed"
  exit 77
}
for tool in Xvfb xdotool script "$emulator"; do command -v "$tool" >/dev/null || skip "$tool"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-find.XXXXXX")
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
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
"$emulator" -geometry 80x25+0+0 -e script -qfec "'$bin'; echo \$? >'$work/status'" "$work/log" \
  >"$work/emulator.log" 2>&1 &
pids+=($!)
if ! wait_for 30000 has "Select"; then
  echo "no main menu in $emulator"
  cat "$work/emulator.log"
  exit 1
fi
xdotool mousemove 5 5  # no window manager: the keyboard goes where the pointer is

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

type_key 1
wait_for 20000 has "Bindings" || { echo "FAIL: no key editor"; exit 1; }
type_key slash
for k in d e l e t e space l; do type_key "$k"; done
wait_for 5000 has "Find:" || { echo "FAIL: no find prompt"; exit 1; }
for k in Escape space Up Up Up Return; do type_key "$k"; done
xdotool key alt+x
wait_for 20000 test -s "$work/status" || { echo "FAIL: mo-cfg did not end"; exit 1; }
listed=$("$bin" --list-keys | grep -P '^39\t')
if [ "$listed" = $'39\tDelete Line\tCTRL-V' ]; then
  echo "PASS find in $emulator: $listed"
else
  echo "FAIL find in $emulator: $listed"
  exit 1
fi
