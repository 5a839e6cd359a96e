#!/usr/bin/env bash
# The keys of a real terminal emulator, typed as a user would.
#
#   keys.sh EMULATOR MO-CFG
#
# Starts a private X display (Xvfb), the emulator on it at its default
# settings, and in the emulator inside.sh, which runs mo-cfg once per key
# with MO.KEY binding "Display system info." to that key. Each key of
# keys.tsv is typed through XTEST (xdotool key without --window: some
# emulators ignore events sent to a window); it works when the
# system-information window shows in the recorded output (Esc, never a hot
# key, when it leaves the key-binding editor and mo-cfg ends). Keys that
# missing.tsv lists for this emulator (kept by the emulator, or sent as
# another key's bytes) are not typed. Then the ways of ending: the normal
# exit, SIGINT, SIGHUP, SIGTERM, and a child program (the DOS shell); after
# each the terminal's modes must be as before the run.
#
# MO_CFG_KEYS: a regular expression; only the keys it matches are typed.
# MO_CFG_KEEP=1: the work directory (records, modes) is kept and named.
#
# Exit status 0 when every key arrived and every mode was put back, 1
# otherwise, 77 (skipped) when the emulator or a tool is not installed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emulator=$1
bin=$(realpath "$2")

skip() {
  echo "SKIPPED: $* is not installed"
  exit 77
}
for tool in Xvfb xdotool script; do command -v "$tool" >/dev/null || skip "$tool"; done

# The emulator's command before the command to run in it, 80x25 at the top
# left of the display.
case $emulator in
  xterm) run=(xterm -geometry 80x25+0+0 -e) ;;
  rxvt-unicode) run=(urxvt -geometry 80x25+0+0 -e) ;;
  st) run=(stterm -g 80x25+0+0 -e) ;;
  mlterm) run=(mlterm -g 80x25+0+0 -e) ;;
  xfce4-terminal) run=(xfce4-terminal --disable-server --geometry 80x25+0+0 -x) ;;
  kitty) run=(kitty --config NONE -o remember_window_size=no -o initial_window_width=80c
              -o initial_window_height=25c) ;;
  # tmux at its defaults (no configuration file), in xterm, a row taller
  # for tmux's status line.
  tmux) run=(xterm -geometry 80x26+0+0 -e tmux -L "mo-cfg-keys-$$" -f /dev/null new-session) ;;
  *) echo "unknown emulator $emulator" >&2; exit 2 ;;
esac
command -v "${run[0]}" >/dev/null || skip "${run[0]}"
[ "$emulator" != tmux ] || command -v tmux >/dev/null || skip tmux

work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-$emulator.XXXXXX")
pids=()
n=0
cleanup() {
  [ -s "$work/pid.$n" ] && kill "$(cat "$work/pid.$n")" 2>/dev/null
  [ "$emulator" != tmux ] || tmux -L "mo-cfg-keys-$$" kill-server 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  if [ "${MO_CFG_KEEP:-}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits until the command succeeds, polling; false after `ms` milliseconds.
wait_for() {
  local ms=$1 end
  shift
  end=$(($(now_ms) + ms))
  until "$@"; do
    [ "$(now_ms)" -lt "$end" ] || return 1
    sleep 0.01
  done
}

# How often `text` occurs in the record of run n (0 when there is none).
count() { grep -aoF -- "$2" "$work/log.$1" 2>/dev/null | wc -l; }
has() { [ "$(count "$1" "$2")" -ge "${3:-1}" ]; }
ended() { [ -e "$work/status.$1" ]; }
shown_or_ended() { has "$1" "FREE:" || ended "$1"; }
editor_or_ended() { has "$1" "Bindings" 2 || ended "$1"; }

# Types a key until the condition holds or mo-cfg ends, at most three times:
# on a loaded machine an X server now and then loses a typed key.
type_until() {
  local key=$1 attempt
  shift
  for attempt in 1 2 3; do
    xdotool key "$key"
    wait_for 4000 "$@" && return 0
    echo "note: $key typed again"
  done
  return 1
}

# --- The display and the emulator ----------------------------------------

exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 5>&-
display_ready() { [ -s "$work/display" ]; }
wait_for 20000 display_ready || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")
unset WAYLAND_DISPLAY
export LIBGL_ALWAYS_SOFTWARE=1  # kitty: Mesa's software OpenGL
# A UTF-8 locale, as a desktop has, unless the caller chose one.
[ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8

cp "$here/inside.sh" "$work/inside.sh"
printf '#!/bin/sh\nexec "%s/inside.sh" --ask "%s/modes.child"\n' "$work" "$work" >"$work/child.sh"
chmod +x "$work/inside.sh" "$work/child.sh"
"${run[@]}" "$work/inside.sh" "$work" "$bin" >"$work/emulator.log" 2>&1 &
pids+=($!)
ready() { [ -e "$work/state" ]; }
if ! wait_for 30000 ready; then
  echo "$emulator did not start"
  cat "$work/emulator.log"
  exit 1
fi
xdotool mousemove 5 5  # no window manager: the keyboard goes where the pointer is
echo "$emulator, TERM=$(cat "$work/term")"

# --- One run ---------------------------------------------------------------

failed=0
broken=0  # mo-cfg could not be reached any more: the rest is not tried

# Starts run n of mo-cfg with the key code for MO.KEY ("default": no MO.KEY)
# and waits for its main menu.
begin() {
  n=$((n + 1))
  echo "$n $1" >"$work/next.tmp"
  mv "$work/next.tmp" "$work/next"
  wait_for 20000 has $n "Select" && return 0
  echo "run $n: no main menu"
  broken=1
  return 1
}

# Ends run n with a signal (unless it ended) and checks that the terminal
# is as before it: line modes and the modes the terminal reports.
finish() {
  local what=$1 signal=${2:-}
  if [ -n "$signal" ] && ! ended $n; then
    wait_for 5000 test -s "$work/pid.$n" && kill -"$signal" "$(cat "$work/pid.$n")" 2>/dev/null
  fi
  if ! wait_for 20000 ended $n; then
    echo "FAIL $what: mo-cfg did not end"
    failed=$((failed + 1))
    return
  fi
  if ! cmp -s "$work/stty.pre.$n" "$work/stty.$n"; then
    echo "FAIL $what: line modes not put back"
    failed=$((failed + 1))
  fi
  if ! cmp -s "$work/modes.pre.$n" "$work/modes.$n"; then
    echo "FAIL $what: terminal modes $(cat "$work/modes.$n"), before $(cat "$work/modes.pre.$n")"
    failed=$((failed + 1))
  fi
}

# --- The keys --------------------------------------------------------------

typed=0
passed=0
escape_ms=""
while IFS=$'\t' read -r name code key; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  [[ $name =~ ${MO_CFG_KEYS:-.} ]] || continue
  if awk -F'\t' -v e="$emulator" -v k="$name" '$1 == e && $2 == k { f = 1 } END { exit !f }' \
      "$here/missing.tsv"; then
    continue
  fi
  typed=$((typed + 1))
  # A menu or editor that does not come means the emulator took a key for
  # itself (a dialog, a search): the keys after it would not reach mo-cfg.
  if ! begin "$code"; then
    failed=$((failed + 1))
    finish "$name" TERM
    break
  fi
  type_until 1 editor_or_ended $n
  if ! has $n "Bindings" 2; then
    echo "FAIL $name: the key editor did not open"
    failed=$((failed + 1))
    broken=1
    finish "$name" TERM
    break
  else
    start=$(now_ms)
    type_until "$key" shown_or_ended $n
    if [ "$name" = ESC ] && ended $n && [ "$(cat "$work/status.$n")" = 0 ]; then
      passed=$((passed + 1))  # Esc left the editor: mo-cfg ended normally
      escape_ms=$(($(now_ms) - start))
    elif [ "$name" != ESC ] && has $n "FREE:"; then
      passed=$((passed + 1))
    else
      echo "FAIL $name ($key): no system information"
      failed=$((failed + 1))
    fi
  fi
  finish "$name" TERM
done <"$here/keys.tsv"
echo "$passed of $typed keys typed arrived (keys.tsv less this terminal's lines in missing.tsv)"
[ -n "$escape_ms" ] && echo "measured: Esc in the key editor to the end of mo-cfg, ${escape_ms} ms"

# --- The ways of ending ----------------------------------------------------

if [ $broken -eq 1 ]; then
  echo "FAIL: $emulator stopped passing keys to mo-cfg; the ways of ending were not tried"
  exit 1
fi

begin default && xdotool key q
finish "the normal exit"
for signal in INT HUP TERM; do
  begin default
  finish "SIG$signal" "$signal"
done
# The DOS shell on F5 (Alt-S is not Alt-S everywhere): its child program is
# inside.sh --ask.
begin shell && type_until 1 editor_or_ended $n && type_until F5 test -s "$work/modes.child"
if wait_for 20000 test -s "$work/modes.child"; then
  if ! cmp -s "$work/modes.pre.$n" "$work/modes.child"; then
    echo "FAIL the DOS shell: terminal modes $(cat "$work/modes.child") in the child"
    failed=$((failed + 1))
  fi
else
  echo "FAIL the DOS shell: the child did not run"
  failed=$((failed + 1))
fi
finish "the DOS shell" TERM

echo end >"$work/next"
[ $failed -eq 0 ] && echo "PASS $emulator" || echo "$failed failures on $emulator"
[ $failed -eq 0 ]
