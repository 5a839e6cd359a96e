# The emulator tier's common ground, sourced by keys.sh, editing.sh and
# find.sh: a work directory, a private X display (Xvfb) with nothing of the
# caller's terminal in the environment, programs started on it and stopped
# at the end, and keys typed through XTEST until the screen answers.
#
#   session_start NAME TOOL...   skips (exit 77) unless every TOOL is
#                                installed; makes $work
#                                (mo-cfg-NAME.XXXXXX, kept and named at the
#                                end with MO_CFG_KEEP=1) and starts the
#                                display
#   spawn COMMAND...             runs COMMAND in the background, stopped at
#                                the end (last started, first stopped)
#   point_at_emulator            gives the emulator's window the keyboard
#   type_until KEY CONDITION...  types KEY until CONDITION holds
#
# A script may define session_cleanup, run at the end before the programs
# are stopped.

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

skip() {
  echo "SKIPPED: $* is not installed"
  exit 77
}

session_pids=()
spawn() {
  "$@" &
  session_pids+=($!)
}

session_end() {
  declare -F session_cleanup >/dev/null && session_cleanup
  local i
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do kill "${session_pids[i]}" 2>/dev/null; done
  wait 2>/dev/null
  if [ "${MO_CFG_KEEP:-}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}

session_start() {
  local name=$1 tool
  shift
  for tool in Xvfb xdotool script "$@"; do command -v "$tool" >/dev/null || skip "$tool"; done
  work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-$name.XXXXXX")
  trap session_end EXIT
  trap 'exit 1' INT TERM HUP

  exec 5>"$work/display"
  spawn Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1
  exec 5>&-
  if ! wait_for 20000 test -s "$work/display"; then
    echo "Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=:$(head -n1 "$work/display")
  unset WAYLAND_DISPLAY
  # Each emulator says for itself what it is and whether it shows 24-bit
  # colour: nothing of the terminal the tier was started in may reach
  # mo-cfg, which tells terminals apart by such variables too.
  unset COLORTERM TERM_PROGRAM TERM_PROGRAM_VERSION TMUX TMUX_PANE STY WINDOW KITTY_WINDOW_ID \
    KITTY_PID ALACRITTY_WINDOW_ID ALACRITTY_SOCKET ALACRITTY_LOG VTE_VERSION KONSOLE_VERSION \
    KONSOLE_DBUS_SESSION GNOME_TERMINAL_SCREEN GNOME_TERMINAL_SERVICE MLTERM ZUTTY_VERSION \
    TERMINOLOGY XTERM_VERSION XTERM_SHELL XTERM_LOCALE WINDOWID
  export LIBGL_ALWAYS_SOFTWARE=1  # kitty and alacritty: Mesa's software OpenGL
  # A UTF-8 locale, as a desktop has, unless the caller chose one.
  [ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8
}

# No window manager: the keyboard goes where the pointer is. Windows that
# take modifiers typed through XTEST only when focused (alacritty), or keys
# at all (terminology, an override-redirect window), are given the focus as
# a window manager would, where the script sets focus_window=1.
focus_window=0
point_at_emulator() {
  xdotool mousemove 5 5
  if [ "$focus_window" = 1 ]; then
    local WINDOW
    eval "$(xdotool getmouselocation --shell)"
    xdotool windowfocus "$WINDOW"
  fi
}

# Types a key until the condition holds, at most three times: on a loaded
# machine an X server now and then loses a typed key. The window gets the
# keyboard again before each retry (an override-redirect window loses the
# focus when the server hands it to another window).
type_until() {
  local key=$1 attempt
  shift
  for attempt in 1 2 3; do
    xdotool key "$key"
    wait_for 4000 "$@" && return 0
    echo "note: $key typed again (focus on window $(xdotool getwindowfocus 2>/dev/null))"
    point_at_emulator
  done
  return 1
}

# --- One recorded run of mo-cfg --------------------------------------------
# editing.sh and find.sh: mo-cfg in an emulator that takes xterm's options,
# its output recorded in $work/log and its exit status in $work/status.

record_size() { stat -c %s "$work/log" 2>/dev/null || echo 0; }
record_grown() { [ "$(record_size)" -gt "$1" ]; }
record_has() { grep -aqF -- "$1" "$work/log" 2>/dev/null; }

# Starts mo-cfg (arguments: the emulator, the program) in the emulator, its
# output recorded afresh, and waits for the main menu.
run_recorded() {
  rm -f "$work/log" "$work/status"
  spawn "$1" -geometry 80x25+0+0 -e script -qfec "'$2'; echo \$? >'$work/status'" "$work/log" \
    >"$work/emulator.log" 2>&1
  if ! wait_for 30000 record_has "Select"; then
    echo "no main menu in $1"
    cat "$work/emulator.log"
    exit 1
  fi
  point_at_emulator
}

# Types a key and waits for the screen to answer it; fails the script when
# it does not.
type_key() {
  local before
  before=$(record_size)
  type_until "$1" record_grown "$before" && return 0
  echo "FAIL: no answer to $1"
  exit 1
}
