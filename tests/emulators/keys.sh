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
# src/platform/terminal/kept_keys.tsv lists for this emulator (kept by the emulator, or sent as
# another key's bytes) are not typed. Before the keys, the colours: with
# --pc-palette a used and a free key must show as the PC's grey and white,
# read off screenshots (ImageMagick). Then the ways of ending: the normal
# exit, SIGINT, SIGHUP, SIGTERM, and a child program (the DOS shell); after
# each the terminal's modes must be as before the run.
#
# MO_CFG_KEYS: a regular expression; only the keys it matches are typed.
# MO_CFG_KEEP=1: the work directory (records, modes) is kept and named.
#
# Exit status 0 when every key arrived, the colours showed and every mode
# was put back, 1 otherwise, 77 (skipped) when the emulator or a tool is not
# installed.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
emulator=$1
bin=$(realpath "$2")

skip() {
  echo "SKIPPED: $* is not installed"
  exit 77
}
for tool in Xvfb xdotool script import convert; do command -v "$tool" >/dev/null || skip "$tool"; done

# The emulator's command before the command to run in it, 80x25 at the top
# left of the display, and options for every run of mo-cfg in it.
options=""
# The PC's blue as the emulator shows it: terminology shows 24-bit colours
# as the nearest of its 256.
blue='#0000AA'
case $emulator in
  xterm) run=(xterm -geometry 80x25+0+0 -e) ;;
  rxvt-unicode) run=(urxvt -geometry 80x25+0+0 -e) ;;
  st) run=(stterm -g 80x25+0+0 -e) ;;
  mlterm) run=(mlterm -g 80x25+0+0 -e) ;;
  xfce4-terminal) run=(xfce4-terminal --disable-server --geometry 80x25+0+0 -x) ;;
  kitty) run=(kitty --config NONE -o remember_window_size=no -o initial_window_width=80c
              -o initial_window_height=25c) ;;
  alacritty) run=(alacritty --config-file /dev/null -o window.dimensions.columns=80
                  -o window.dimensions.lines=25 -e) ;;
  # zutty shows 24-bit colour without saying so.
  zutty) run=(env COLORTERM=truecolor zutty -geometry 80x25 -e) ;;
  # PuTTY's terminal.
  pterm) run=(pterm -geometry 80x25+0+0 -e) ;;
  # terminology keeps its 80x25 only as an override-redirect window (-O);
  # its first-run scale dialog is left out by a prepared configuration.
  terminology) run=(terminology -O --no-wizard=1 -g 80x25 -e)
               blue='#0000AF' ;;
  # Terminals that pull in a desktop.
  konsole) run=(konsole --nofork --separate -p TerminalColumns=80 -p TerminalRows=25 -e) ;;
  gnome-terminal) run=(dbus-run-session -- gnome-terminal --wait --geometry=80x25+0+0 --) ;;
  # qterminal takes its window's size from its settings: one of at least
  # 80x25 cells.
  qterminal) run=(dbus-run-session -- qterminal -e) ;;
  # tmux at its defaults (no configuration file), in xterm, a row taller
  # for tmux's status line.
  tmux) run=(xterm -geometry 80x26+0+0 -e tmux -L "mo-cfg-keys-$$" -f /dev/null new-session) ;;
  # GNU screen as installed (the system's screenrc), in xterm, without the
  # start-up message that waits for a key. While a program has the mouse,
  # screen holds a lone Esc back until the next key comes: mo-cfg runs with
  # --no-mouse in it, as its help says.
  screen) run=(xterm -geometry 80x25+0+0 -e screen -S "mo-cfg-keys-$$" -c "$here/screenrc")
          options=--no-mouse ;;
  *) echo "unknown emulator $emulator" >&2; exit 2 ;;
esac
command -v "${run[0]}" >/dev/null || skip "${run[0]}"
case $emulator in
  gnome-terminal | qterminal) command -v "$emulator" >/dev/null || skip "$emulator" ;;
esac
case $emulator in tmux | screen) command -v "$emulator" >/dev/null || skip "$emulator" ;; esac

work=$(mktemp -d "${TMPDIR:-/tmp}/mo-cfg-$emulator.XXXXXX")
pids=()
n=0
cleanup() {
  [ -s "$work/pid.$n" ] && kill "$(cat "$work/pid.$n")" 2>/dev/null
  [ "$emulator" != tmux ] || tmux -L "mo-cfg-keys-$$" kill-server 2>/dev/null
  [ "$emulator" != screen ] || screen -S "mo-cfg-keys-$$" -X quit >/dev/null 2>&1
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
    echo "note: $key typed again (focus on window $(xdotool getwindowfocus 2>/dev/null))"
    # An override-redirect window loses the focus it was given when the
    # server hands it to another window; give it back before typing again.
    focus_emulator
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
unset COLORTERM  # each emulator says for itself whether it shows 24-bit colour
export LIBGL_ALWAYS_SOFTWARE=1  # kitty: Mesa's software OpenGL
# A UTF-8 locale, as a desktop has, unless the caller chose one.
[ -n "${LC_ALL:-}${LANG:-}" ] || export LANG=C.UTF-8

# The emulators' settings start empty: what they write stays here.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/qterminal.org"
printf '[MainWindow]\npos=@Point(0 0)\nsize=@Size(1000 740)\n' \
  >"$XDG_CONFIG_HOME/qterminal.org/qterminal.ini"

cp "$here/inside.sh" "$work/inside.sh"
printf '#!/bin/sh\nexec "%s/inside.sh" --ask "%s/modes.child"\n' "$work" "$work" >"$work/child.sh"
# One word for the emulator to run (qterminal -e takes one).
printf '#!/bin/sh\nexec "%s/inside.sh" "%s" "%s"\n' "$work" "$work" "$bin" >"$work/start.sh"
chmod +x "$work/inside.sh" "$work/child.sh" "$work/start.sh"
"${run[@]}" "$work/start.sh" >"$work/emulator.log" 2>&1 &
pids+=($!)
ready() { [ -e "$work/state" ]; }
if ! wait_for 30000 ready; then
  echo "$emulator did not start"
  cat "$work/emulator.log"
  exit 1
fi
# No window manager: the keyboard goes where the pointer is. alacritty takes
# modifiers typed through XTEST only in a focused window, and terminology
# (an override-redirect window) keys at all: the window is given
# the focus, as a window manager would.
focus_emulator() {
  xdotool mousemove 5 5
  if [ "$emulator" = alacritty ] || [ "$emulator" = terminology ]; then
    eval "$(xdotool getmouselocation --shell)"
    xdotool windowfocus "$WINDOW"
  fi
}
focus_emulator
echo "$emulator, TERM=$(cat "$work/term")"

# --- One run ---------------------------------------------------------------

failed=0
broken=0  # mo-cfg could not be reached any more: the rest is not tried

# Starts run n of mo-cfg with the key code for MO.KEY ("default": no MO.KEY)
# and options for mo-cfg, and waits for its main menu.
begin() {
  n=$((n + 1))
  echo "$n $1 ${2:-} $options" >"$work/next.tmp"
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

# --- The PC's colours -----------------------------------------------------

# With --pc-palette the key grid's used and free keys must differ as the PC's
# grey and white do (170 against 255), whatever the emulator's theme. The
# key editor is shown twice, F2 in use, then free; a screenshot of each is
# read: the title and status rows, the PC's blue (#0000AA) exactly, give
# where the 80x25 cells are; the brightest pixel of F2's name is its colour,
# the same glyphs in both, so that the font's smoothing cancels out.

# The bounding box (WxH+X+Y) of the pixels in colour $2 of screenshot $1.
box_of() {
  convert "$1" -alpha off -fill black +opaque "$2" -fill white -opaque "$2" \
    -bordercolor black -border 1 -format '%@' info: 2>/dev/null
}
# The brightest pixel of box $2 of screenshot $1 as "r g b".
brightest() {
  convert "$1" -alpha off -crop "$2" +repage -depth 8 txt:- 2>/dev/null |
    sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
    awk '{ s = $1 + $2 + $3; if (s >= m) { m = s; p = $0 } } END { print p }'
}
# Screenshot $1 shows the key editor whole: the blue rows span 80x25 cells
# and F2's name (row 5, columns 3 and 4) has been drawn. Sets `f2`, its box.
editor_shown() {
  import -window root "$1" 2>/dev/null || return 1
  local w h x y
  IFS='x+' read -r w h x y <<<"$(box_of "$1" "$blue")"
  [ "${w:-0}" -ge 320 ] && [ $((w % 80)) -eq 0 ] && [ $((h % 25)) -eq 0 ] || return 1
  local cw=$((w / 80)) ch=$((h / 25))
  f2="$((2 * cw))x$ch+$((x - 1 + 2 * cw))+$((y - 1 + 4 * ch))"
  [ "$(brightest "$1" "$f2")" != "0 0 0" ]
}
# F2's colour ("r g b", empty when not shown) in a run with "Display system
# info." on key code $1.
colour_of_f2() {
  local shot="$work/shot.$((n + 1)).miff"
  rgb=""
  begin "$1" --pc-palette || return
  type_until 1 editor_or_ended $n
  wait_for 10000 editor_shown "$shot" && rgb=$(brightest "$shot" "$f2")
  finish "the colours" TERM
}
colour_of_f2 1211  # F2 in use
used=$rgb
colour_of_f2 1212  # F2 free
free=$rgb
echo "measured: with --pc-palette a used key's name ${used:-?}, a free one's ${free:-?} (rgb)"
if [ -z "$used" ] || [ -z "$free" ]; then
  echo "FAIL the colours: the key editor in the PC's blue did not show"
  failed=$((failed + 1))
elif ! awk -v u="$used" -v f="$free" 'BEGIN {
    split(u, a, " "); split(f, b, " ")
    # Grey and white, grey about 2/3 of white (in a theme often 0.9).
    exit !(a[1] == a[2] && a[2] == a[3] && b[1] == b[2] && b[2] == b[3] && b[1] >= 160 &&
           a[1] / b[1] > 0.6 && a[1] / b[1] < 0.73) }'; then
  echo "FAIL the colours: used and free keys do not differ as the PC's grey and white"
  failed=$((failed + 1))
fi

# --- The keys --------------------------------------------------------------

typed=0
passed=0
escape_ms=""
while IFS=$'\t' read -r name code key; do
  [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
  [[ $name =~ ${MO_CFG_KEYS:-.} ]] || continue
  if awk -F'\t' -v e="$emulator" -v k="$name" '$1 == e && $2 == k { f = 1 } END { exit !f }' \
      "$here/../../src/platform/terminal/kept_keys.tsv"; then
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
echo "$passed of $typed keys typed arrived (keys.tsv less the keys this terminal keeps)"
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
