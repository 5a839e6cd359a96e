# The emulator tier's common ground, sourced by keys.sh, editing.sh and
# find.sh: a work directory, a private X display (Xvfb) with nothing of the
# caller's terminal, desktop or settings in the environment, programs
# started on it and every process they started ended at the end, and keys
# typed through XTEST, each once.
#
#   session_start NAME TOOL...   skips (exit 77) unless every TOOL is
#                                installed; makes $work
#                                (mo-cfg-NAME.XXXXXX, kept and named at the
#                                end with MO_CFG_KEEP=1) and starts the
#                                display
#   spawn COMMAND...             runs COMMAND in the background, ended at
#                                the end with everything it started
#   point_at_emulator            waits for the emulator's window and gives
#                                it the keyboard
#   press KEY                    types KEY once
#   type_key_once KEY CONDITION... types KEY once and waits for CONDITION
#
# Tests of the tier run side by side: each has its own display, home,
# XDG directories, D-Bus sessions and multiplexer sockets, and shares
# nothing with another.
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

# Every program the session starts carries MO_CFG_TIER_SESSION=$work in its
# environment, and so does everything it starts in turn (D-Bus daemons and
# what they activate, a multiplexer's server, a terminal's helpers), however
# far it detaches itself: the end finds them all by it.
session_pids=()
spawn() {
  MO_CFG_TIER_SESSION=$work "$@" &
  session_pids+=($!)
}

# The processes whose environment carries this session's mark.
session_processes() {
  local f pid
  for f in $(grep -lzxF "MO_CFG_TIER_SESSION=$work" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${f#/proc/}
    pid=${pid%/environ}
    [ "$pid" != $$ ] && echo "$pid"
  done
}
no_session_processes() { [ -z "$(session_processes)" ]; }

session_end() {
  declare -F session_cleanup >/dev/null && session_cleanup
  local i pids
  # The programs started, last started first (the X server last), then
  # whatever of theirs is still running; what does not end on SIGTERM
  # within five seconds gets SIGKILL.
  for ((i = ${#session_pids[@]} - 1; i >= 1; i--)); do kill "${session_pids[i]}" 2>/dev/null; done
  if ! wait_for 3000 no_session_processes_but_x; then
    pids=$(session_processes_but_x)
    [ -z "$pids" ] || kill $pids 2>/dev/null
    if ! wait_for 2000 no_session_processes_but_x; then
      pids=$(session_processes_but_x)
      [ -z "$pids" ] || { echo "note: killed $(ps -o comm= -p "${pids//$'\n'/,}" | tr '\n' ' ')"; kill -KILL $pids 2>/dev/null; }
    fi
  fi
  [ ${#session_pids[@]} -eq 0 ] || kill "${session_pids[0]}" 2>/dev/null
  wait 2>/dev/null
  pids=$(session_processes)
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
  if [ "${MO_CFG_KEEP:-}" = 1 ]; then echo "kept $work"; else rm -rf "$work"; fi
}
session_processes_but_x() { session_processes | grep -vx "${session_pids[0]:-none}"; }
no_session_processes_but_x() { [ -z "$(session_processes_but_x)" ]; }

session_start() {
  local name=$1 tool
  shift
  for tool in Xvfb xdotool script "$@"; do command -v "$tool" >/dev/null || skip "$tool"; done
  work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-$name.XXXXXX")
  trap session_end EXIT
  trap 'exit 1' INT TERM HUP

  # A home, XDG and temporary directories of the session's own: what the
  # emulators write (settings, caches, sockets, the logs of their daemons)
  # stays here, and the caller's settings and desktop session (its D-Bus)
  # reach none of them.
  export TMPDIR=$work/tmp
  mkdir "$TMPDIR"
  export HOME=$work/home XDG_CONFIG_HOME=$work/xdg/config XDG_CACHE_HOME=$work/xdg/cache \
    XDG_DATA_HOME=$work/xdg/data XDG_STATE_HOME=$work/xdg/state XDG_RUNTIME_DIR=$work/xdg/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_SESSION_ID XDG_CURRENT_DESKTOP DESKTOP_SESSION

  # Without auto-repeat (-r): a key held down while the machine is slow to
  # send its release must not arrive twice.
  exec 5>"$work/display"
  spawn Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset -r >"$work/xvfb.log" 2>&1
  exec 5>&-
  if ! wait_for 20000 test -s "$work/display"; then
    echo "Xvfb did not start"
    cat "$work/xvfb.log"
    exit 1
  fi
  export DISPLAY=:$(head -n1 "$work/display")
  root_window=$(pointer_window)  # nothing is mapped yet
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

# No window manager: the keyboard goes where the pointer is, once the
# emulator's window is there (the program in it may run before the window
# is mapped; a key typed then goes to the root window). Windows that take
# modifiers typed through XTEST only when focused (alacritty), or keys at
# all (terminology, an override-redirect window), are given the focus as a
# window manager would, where the script sets focus_window=1.
focus_window=0
pointer_window() {
  local WINDOW=""
  eval "$(xdotool getmouselocation --shell 2>/dev/null)"
  echo "$WINDOW"
}
pointer_on_a_window() { [ "$(pointer_window)" != "$root_window" ]; }
point_at_emulator() {
  xdotool mousemove 5 5
  if ! wait_for 30000 pointer_on_a_window; then
    echo "FAIL: no window of the emulator on the display"
    exit 1
  fi
  [ "$focus_window" != 1 ] || xdotool windowfocus --sync "$(pointer_window)"
}

# Types a key (as xdotool names it), once. zutty leaves X events that came
# in while it was drawing unhandled until another one comes, so a key typed
# then waits there: where the script sets nudge=1, the pointer moves after
# each key, and again every half second while the script waits for the
# answer (nudging), back and forth within the top left cell: an event that
# is no key and that the terminal sends nothing for.
nudge=0
nudged=0
nudge_ms=0
nudge_pointer() {
  nudged=$((1 - nudged))
  xdotool mousemove $((5 + nudged)) 5
  nudge_ms=$(now_ms)
}
press() {
  xdotool key "$1"
  [ "$nudge" != 1 ] || nudge_pointer
}
# The command, after a nudge where one is due.
nudging() {
  [ "$nudge" != 1 ] || [ $(($(now_ms) - nudge_ms)) -lt 500 ] || nudge_pointer
  "$@"
}

# Types a key once and waits for the condition; false, with a note on where
# the keyboard was, when it does not hold within 30 s.
type_key_once() {
  local key=$1
  shift
  press "$key"
  wait_for 30000 nudging "$@" && return 0
  echo "note: after $key $(where_keys_go)"
  return 1
}
# Where the keyboard is: the focus and the window under the pointer.
where_keys_go() {
  echo "the keyboard is on window $(xdotool getwindowfocus 2>/dev/null), the pointer on $(pointer_window)"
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

# Types a key once and waits for the screen to answer it; fails the script
# when it does not.
type_key() {
  local before
  before=$(record_size)
  type_key_once "$1" record_grown "$before" && return 0
  echo "FAIL: no answer to $1"
  exit 1
}
