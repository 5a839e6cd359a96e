#!/usr/bin/env bash
# The keys of a real terminal emulator, typed as a user would.
#
#   keys.sh EMULATOR MO-CFG MO-CFG-SCREEN-TEXT [MO-CFG-PTY-RELAY]
#
# Starts a private X display (Xvfb), the emulator on it at its default
# settings, and in the emulator inside.sh, which runs mo-cfg for each run
# this script asks for. Keys are typed through XTEST (xdotool key without
# --window: some emulators ignore events sent to a window), each once and
# only when the screen answered the one before (the key editor drops keys
# typed ahead): a key that does not arrive fails.
#
# First the colours: with --pc-palette a used and a free key must show as
# the PC's grey and white, read off screenshots (ImageMagick); on the first
# of them the key grid must mark exactly the keys kept_keys.tsv lists, and
# the status row name this terminal on one of them. Then, in the same run,
# every key of keys.tsv less those that src/platform/terminal/kept_keys.tsv
# lists for this emulator (kept by the emulator, or sent as another key's
# bytes): F3 in the key editor ("Press the key to find"), then the key,
# after which the status row must name it. MO-CFG-SCREEN-TEXT follows the
# recorded output as a screen, and the recorded input: each key must come
# as one sequence, once (F3's own sequences all alike, no key's bytes twice
# over). Esc ends that run. Then the ways of ending: the normal exit,
# SIGINT, SIGHUP, SIGTERM, and a child program (the DOS shell); after each
# the terminal's modes must be as before the run. In pterm and
# xfce4-terminal, with MO-CFG-PTY-RELAY, mo-cfg runs once more through the
# relay, which holds back all the terminal sends by 600 ms: what the
# terminal's late answers say must still show.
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
screen_text=$(realpath "$3")
relay=${4:+$(realpath "$4")}

. "$here/session.sh"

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
  # konsole without the "Size: 80 x 25" it shows over the screen for a
  # second after it sized its window.
  konsole) run=(dbus-run-session -- konsole --nofork --separate -p TerminalColumns=80
                -p TerminalRows=25 -p ShowTerminalSizeHint=false -e) ;;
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
  konsole | gnome-terminal | qterminal | tmux | screen)
    command -v "$emulator" >/dev/null || skip "$emulator" ;;
esac

# alacritty takes modifiers typed through XTEST only in a focused window,
# and terminology (an override-redirect window) keys at all; zutty handles
# a key that came while it was busy only when another event comes.
case $emulator in alacritty | terminology) focus_window=1 ;; zutty) nudge=1 ;; esac

n=0
session_cleanup() {
  declare -F follow_end >/dev/null && follow_end
  [ -s "$work/pid.$n" ] && kill "$(cat "$work/pid.$n")" 2>/dev/null
  [ "$emulator" != tmux ] || tmux -L "mo-cfg-keys-$$" kill-server 2>/dev/null
  [ "$emulator" != screen ] || screen -S "mo-cfg-keys-$$" -X quit >/dev/null 2>&1
}
session_start "$emulator" import convert
# The multiplexers' sockets in the work directory too.
export TMUX_TMPDIR=$work SCREENDIR=$work/screen
mkdir -m 700 "$SCREENDIR"

# How often `text` occurs in the record of run n (0 when there is none).
count() { grep -aoF -- "$2" "$work/log.$1" 2>/dev/null | wc -l; }
has() { [ "$(count "$1" "$2")" -ge "${3:-1}" ]; }
ended() { [ -e "$work/status.$1" ]; }
shown_or_ended() { has "$1" "FREE:" || ended "$1"; }
editor_or_ended() { has "$1" "Bindings" 2 || ended "$1"; }

# --- The emulator ----------------------------------------------------------

mkdir -p "$XDG_CONFIG_HOME/qterminal.org"
# qterminal keeps no lines that scroll off: with a history, its view now and
# then stops following the output when a run ends and the next clears the
# screen (which puts the old screen into the history), and stays on those
# old lines, the new screen out of sight below.
printf '[General]\nHistoryLimited=true\nHistoryLimitedTo=0\n[MainWindow]\npos=@Point(0 0)\nsize=@Size(1000 740)\n' \
  >"$XDG_CONFIG_HOME/qterminal.org/qterminal.ini"

cp "$here/inside.sh" "$work/inside.sh"
printf '#!/bin/sh\nexec "%s/inside.sh" --ask "%s/modes.child"\n' "$work" "$work" >"$work/child.sh"
# One word for the emulator to run (qterminal -e takes one).
printf '#!/bin/sh\nexec "%s/inside.sh" "%s" "%s"\n' "$work" "$work" "$bin" >"$work/start.sh"
chmod +x "$work/inside.sh" "$work/child.sh" "$work/start.sh"
spawn "${run[@]}" "$work/start.sh" >"$work/emulator.log" 2>&1
if ! wait_for 120000 test -e "$work/state"; then
  echo "$emulator did not start"
  cat "$work/emulator.log"
  exit 1
fi
point_at_emulator
echo "$emulator, TERM=$(cat "$work/term")"

# --- One run ---------------------------------------------------------------

failed=0
broken=0  # mo-cfg could not be reached any more: the rest is not tried

# Starts run n of mo-cfg with the key code for MO.KEY ("default": no MO.KEY,
# "shell": the DOS shell on F5) and options for mo-cfg, and waits for its
# main menu. MO_CFG_WRAPPER, where set, is a command that starts mo-cfg in
# the emulator (the program and its options follow it).
begin() {
  n=$((n + 1))
  [ -z "${MO_CFG_WRAPPER:-}" ] || printf '%s\n' "$MO_CFG_WRAPPER" >"$work/wrapper.$n"
  echo "$n $1 ${2:-} $options" >"$work/next.tmp"
  mv "$work/next.tmp" "$work/next"
  wait_for 60000 has $n "Select" && return 0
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

# Types the key that opens the key editor (1 in the main menu), once.
open_editor() {
  type_key_once 1 editor_or_ended $n && has $n "Bindings" 2 && return 0
  echo "FAIL run $n: the key editor did not open"
  failed=$((failed + 1))
  broken=1
  return 1
}

# --- The run followed as it goes --------------------------------------------

# The status row of run n and what comes to mo-cfg, as mo-cfg-screen-text
# --follow tells them (a line at a time on FOLLOW): `row` is the status row
# last told, `input` the bytes (in hex) that came since the waiting began.
row=""
input=""
# (The coprocess's output is read through a copy of its descriptor: bash
# closes its own once the coprocess ended, maybe before every line was read.)
follow_start() {
  coproc FOLLOW { exec env MO_CFG_TIER_SESSION="$work" "$screen_text" --follow "$work/log.$n" "$work/in.$n" 25; }
  follow_pid=$FOLLOW_PID
  exec {follow_from}<&"${FOLLOW[0]}"
}
# Ends the follower: what it tells after that ($input) read to its end.
follow_end() {
  [ -n "${follow_pid:-}" ] || return 0
  eval "exec ${FOLLOW[1]}>&-" 2>/dev/null
  until_row false
  exec {follow_from}<&-
  wait "$follow_pid" 2>/dev/null
  follow_pid=""
}

# Reads FOLLOW until the status row satisfies the command ($row after it),
# the input since the call gathered; false after 30 s.
until_row() {
  local line now deadline
  input=""
  now=${EPOCHREALTIME/[.,]/}
  deadline=$((now / 1000 + 30000))
  while :; do
    now=${EPOCHREALTIME/[.,]/}
    now=$((deadline - now / 1000))
    [ $now -gt 0 ] || return 1
    if [ "$nudge" = 1 ]; then
      IFS= read -r -t 0.5 -u "$follow_from" line || { [ $? -gt 128 ] && nudge_pointer && continue; return 1; }
    else
      IFS= read -r -t $(((now + 999) / 1000)) -u "$follow_from" line || return 1
    fi
    case $line in
      "in "*) input+=${line#in} ;;
      "row "*) row=${line#row }
        "$@" "$row" && return 0 ;;
    esac
  done
}
starts_with() { [[ $2 == "$1"* ]]; }
equals() { [ "$2" = "$1" ]; }
is_prompt() { [[ $1 == " Press the key to find"* ]]; }

# The status row naming key $1, as the editor shows it on that key's cell.
naming() { printf -v want ' %11s │' "$1"; }

# Types key $1 once and waits until the status row names key $2.
type_to() {
  naming "$2"
  press "$1"
  until_row starts_with "$want"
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
# and F2's name (row 5, columns 3 and 4) has been drawn. Sets `f2`, its box,
# and `cells`, the cells' size and the screen's top left ("W H X Y").
editor_shown() {
  import -window root "$1" 2>/dev/null || return 1
  local w h x y
  IFS='x+' read -r w h x y <<<"$(box_of "$1" "$blue")"
  [ "${w:-0}" -ge 320 ] && [ $((w % 80)) -eq 0 ] && [ $((h % 25)) -eq 0 ] || return 1
  local cw=$((w / 80)) ch=$((h / 25))
  f2="$((2 * cw))x$ch+$((x - 1 + 2 * cw))+$((y - 1 + 4 * ch))"
  cells="$cw $ch $((x - 1)) $((y - 1))"
  [ "$(brightest "$1" "$f2")" != "0 0 0" ]
}
# F2's colour ("r g b", empty when not shown) in the key editor of run n;
# with "kept" as $1, the kept keys are checked on the same screen (below).
colour_of_f2() {
  local shot="$work/shot.$n.miff"
  rgb=""
  if wait_for 10000 editor_shown "$shot"; then
    rgb=$(brightest "$shot" "$f2")
    [ "${1:-}" != kept ] || check_kept_keys "$shot"
  fi
}

# --- The keys this terminal keeps -------------------------------------------

# The program knows the terminal by what it answers, and marks in its key
# grid, with a "¬" before the name, the keys kept_keys.tsv lists for that
# terminal; on such a key the status row says which terminal keeps it and
# why. Checked on the key editor's screenshot: a cell's mark column holds
# ink exactly where kept_keys.tsv names the cell's key (the names, and the
# status row, read off the recorded output through mo-cfg-screen-text).
# Then the cursor goes to one kept key, and the status row must name this
# terminal, the key and why. A terminal that keeps no key must show no mark
# and no such note.

kept_tsv=$here/../../src/platform/terminal/kept_keys.tsv
# The screen the recorded output of run $1 leaves, one line per row.
screen_of() { "$screen_text" "$work/log.$1"; }
# Row $2 (1-based) of that screen.
screen_row() { screen_of "$1" | sed -n "${2}p"; }

# For each of the grid's 120 cells in screenshot $1, "k ink": the number of
# pixels in its mark column (the second of its 13) other than the column's
# commonest colour. A blank shows one colour; "¬" a few dozen pixels.
mark_ink() {
  local cw ch x y
  read -r cw ch x y <<<"$cells"
  convert "$1" -alpha off -crop "$((80 * cw))x$((20 * ch))+$x+$((y + 3 * ch))" +repage -depth 8 txt:- \
      2>/dev/null |
    awk -v cw="$cw" -v ch="$ch" -F'[,: ]+' '
      /^#/ { next }
      { col = int($1 / cw); if (col % 13 != 1 || col > 66) next
        k = int($2 / ch) + 20 * int(col / 13); n[k]++; c[k, $0 ~ /#/ ? substr($0, index($0, "#"), 7) : ""]++ }
      END { for (kc in c) { split(kc, p, SUBSEP); if (c[kc] > top[p[1]]) top[p[1]] = c[kc] }
            for (k = 0; k < 120; k++) print k, n[k] - top[k] }'
}

# The grid's key names by cell (names), read off the screen of run n.
declare -a names
read_names() {
  local LC_ALL=C.UTF-8  # the screen's text counted in characters
  local -a rows
  local k r c name
  mapfile -t rows < <(screen_of $n)
  for ((k = 0; k < 120; k++)); do
    r=$((k % 20)) c=$((k / 20))
    name=${rows[3 + r]:2 + 13 * c:11}
    name=${name%% *}
    names[k]=${name%\*}
  done
}

check_kept_keys() {
  local LC_ALL=C.UTF-8  # the screen's text counted in characters
  local -A kept=() why=()
  local key reason
  while IFS=$'\t' read -r term key reason; do
    [ "$term" = "$emulator" ] && kept[$key]=1 && why[$key]=$reason
  done < <(grep -v '^#' "$kept_tsv")
  read_names
  local -a rows
  mapfile -t rows < <(screen_of $n)
  local k r c name mark ink bad=0 marked=() first=""
  local -A cell_of=()
  for ((k = 0; k < 120; k++)); do [ -n "${names[k]}" ] && cell_of[${names[k]}]=$k; done
  for key in "${!kept[@]}"; do
    if [ -z "${cell_of[$key]:-}" ]; then
      echo "FAIL kept keys: kept_keys.tsv names $key for $emulator, which the grid does not show"
      bad=1
    fi
  done
  while read -r k ink; do
    name=${names[k]}
    r=$((k % 20)) c=$((k / 20))
    mark=${rows[3 + r]:1 + 13 * c:1}
    local want=no shown=no drawn=no
    [ -n "$name" ] && [ -n "${kept[$name]:-}" ] && want=yes
    [ "$mark" = "¬" ] && shown=yes
    [ "$ink" -ge 3 ] && drawn=yes
    [ $drawn = yes ] && marked+=("${name:-cell $k}:$ink")
    if [ $want != $shown ] || [ $want != $drawn ]; then
      echo "FAIL kept keys: ${name:-cell $k}: kept by $emulator $want, marked by mo-cfg $shown," \
        "a mark on the screen $drawn ($ink pixels)"
      bad=1
    fi
    # The kept key nearest the grid's top left (the cursor starts on F1).
    if [ $want = yes ] && { [ -z "$first" ] || [ $((r + c)) -lt $((first % 20 + first / 20)) ]; }; then
      first=$k
    fi
  done < <(mark_ink "$1")
  echo "measured: the grid's marks on the screen: ${marked[*]:-none} (pixels of ink)"
  # The status row on F1, where the editor starts: F1's own, or where the
  # terminal keeps F1 (and not SHIFT-F1), how the help opens there.
  local expected
  if [ -n "${kept[F1]:-}" ] && [ -z "${kept[SHIFT-F1]:-}" ]; then
    expected=" $emulator keeps F1 for itself: SHIFT-F1 opens the help"
  else
    expected=$(printf ' %11s │ %s' F1 "*Not in use*")
  fi
  if ! status_is "$expected"; then
    echo "FAIL kept keys: on F1 the status row says: $(screen_row $n 25)"
    echo "  expected: $expected"
    bad=1
  fi
  # The status row on a kept key.
  if [ -n "$first" ] && [ $bad -eq 0 ]; then
    key=${names[first]}
    # Why, after the key's name and function where the row holds all three,
    # else on the row above.
    reason="$emulator keeps $key (${why[$key]})"
    expected=$(printf ' %11s │ %s' "$key" "*Not in use*")
    local above=""
    if [ $((${#expected} + 3 + ${#reason})) -le 79 ]; then
      expected="$expected │ $reason"
    else
      above=" $reason"
    fi
    if ! move_to $((first / 20)) $((first % 20)) || ! wait_for 5000 status_is "$expected" "$above"; then
      echo "FAIL kept keys: on $key the status rows say: $(screen_row $n 24) / $(screen_row $n 25)"
      echo "  expected: $above / $expected"
      bad=1
    else
      echo "the status row on $key: $reason"
    fi
  fi
  [ $bad -eq 0 ] || failed=$((failed + 1))
}
# The status row of run n, less trailing blanks, is $1, and the row above
# it is $2 (when given).
status_is() {
  local row
  row=$(screen_row $n 25)
  [ "${row%"${row##*[! ]}"}" = "$1" ] || return 1
  [ -n "${2:-}" ] || return 0
  row=$(screen_row $n 24)
  [ "${row%"${row##*[! ]}"}" = "$2" ]
}
# Moves the grid's cursor from F1 to column $1, row $2, a key at a time,
# each once the status row names the key it reached: first down to F2 (the
# status row on F1 may be a note of its own), then across, then up or down.
move_to() {
  local k=1 i
  type_to Down "${names[1]}" || return 1
  for ((i = 0; i < $1; i++)); do
    k=$((k + 20))
    type_to Right "${names[k]}" || return 1
  done
  for ((i = 1; i < $2; i++)); do
    k=$((k + 1))
    type_to Down "${names[k]}" || return 1
  done
  [ "$2" -gt 0 ] || type_to Up "${names[k - 1]}"
}

# --- Run 1: F2 in use, the kept keys, every key ---------------------------

# Run 1: "Display system info." on F2, the PC's colours.
if begin 1211 --pc-palette; then
  follow_start
  if open_editor; then
    read_names
    colour_of_f2 kept
    used=$rgb
  fi
fi

# A key arrived as itself, once: F3's bytes and the key's (input), in hex. Each key's sequence must not be two of a kind (the key twice), and
# what comes between a key's answer and the next prompt must be F3 alone
# (not the key once more, late), what comes after the last key Esc alone.
declare -A seen_f3=()
esc=""  # how Esc came, where it was typed
doubled() { local s=$1 h=$((${#1} / 2)); [ $((${#s} % 2)) -eq 0 ] && [ $h -gt 0 ] && [ "${s:0:h}" = "${s:h}" ] && [[ ${s:h:1} == " " ]]; }

# Keys that the grid shows as ".." (no function may go on them): F3 puts
# the cursor on their cell, and Left must then reach the named cell beside
# it.
declare -A beside=([ALT-1]=ALT-G [ALT-2]=ALT-H [ALT-3]=ALT-I [ALT-4]=ALT-J)

# The keys this terminal keeps: not typed.
declare -A kept_here=()
while IFS=$'\t' read -r term name _; do
  [ "$term" != "$emulator" ] || kept_here[$name]=1
done < <(grep -v '^#' "$kept_tsv")

typed=0
passed=0
escape_ms=""
check_keys() {
  local name code key in_f3 lost_in_a_row=0 previous=""
  # F3 once and a key without a cell, so that what came before (the
  # terminal's answers, the keys so far) is not taken for F3's.
  press F3
  if ! { until_row is_prompt && press Down && until_row starts_with " That key"; }; then
    echo "FAIL: F3 and Down brought no answer; the status row says: $row; $(where_keys_go)"
    failed=$((failed + 1))
    broken=1
    return
  fi
  while IFS=$'\t' read -r name code key; do
    [ -z "$name" ] || [ "${name:0:1}" = "#" ] && continue
    [[ $name =~ ${MO_CFG_KEYS:-.} ]] || continue
    [ -z "${kept_here[$name]:-}" ] || continue
    typed=$((typed + 1))
    press F3
    if ! until_row is_prompt; then
      echo "FAIL $name: F3 before it brought no prompt; the status row says: $row; $(where_keys_go)"
      failed=$((failed + 1))
      broken=1
      return
    fi
    in_f3=$input
    naming "$name"
    [ -z "${beside[$name]:-}" ] || naming ..
    press "$key"
    if until_row starts_with "$want" &&
       { [ -z "${beside[$name]:-}" ] || { local in_key=$input; type_to Left "${beside[$name]}" && input=$in_key; }; }; then
      passed=$((passed + 1))
      lost_in_a_row=0
      [ "$name" != ESC ] || esc=$input
      seen_f3[${in_f3:-" nothing"}]+=" ${previous:-(the first)}"
      previous=$name
      if doubled "$input"; then
        echo "FAIL $name ($key): arrived twice:$input"
        failed=$((failed + 1))
      fi
      continue
    fi
    echo "FAIL $name ($key): the status row says \"$row\"; mo-cfg read${input:- nothing};" \
      "$(where_keys_go)"
    failed=$((failed + 1))
    lost_in_a_row=$((lost_in_a_row + 1))
    # Still at the prompt (nothing came): F3 answers it.
    if is_prompt "$row" && ! type_to F3 F3; then
      broken=1
      return
    fi
    if [ $lost_in_a_row -ge 3 ]; then
      echo "FAIL: three keys in a row did not arrive; the rest are not typed"
      broken=1
      return
    fi
  done <"$here/keys.tsv"
  # F3 came the same way after every key (seen_f3: F3's bytes, the keys
  # after which they came); more bytes after a key are that key come once
  # more, late, or another key.
  if [ ${#seen_f3[@]} -gt 1 ]; then
    local f3 most="" count=0 after
    for f3 in "${!seen_f3[@]}"; do
      after=(${seen_f3[$f3]})
      [ ${#after[@]} -le $count ] || { count=${#after[@]}; most=$f3; }
    done
    for f3 in "${!seen_f3[@]}"; do
      [ "$f3" = "$most" ] && continue
      for after in ${seen_f3[$f3]}; do
        echo "FAIL $after: after its answer mo-cfg read$f3 where F3 is$most: a key came late, or twice"
        failed=$((failed + 1))
      done
    done
  fi
  # Esc leaves the editor, and mo-cfg ends normally; nothing comes after it.
  local start=$(now_ms)
  press Escape
  if wait_for 30000 ended $n && [ "$(cat "$work/status.$n")" = 0 ]; then
    escape_ms=$(($(now_ms) - start))
  else
    echo "FAIL Esc: mo-cfg did not end normally"
    failed=$((failed + 1))
  fi
  follow_end
  input=${input%% 0a 53 63 72 69 70 74 20 64 6f 6e 65*}  # script's closing line
  if [ -n "$esc" ] && [ "$input" != "$esc" ]; then
    echo "FAIL after the last key mo-cfg read${input:- nothing}, not Esc alone ($esc)"
    failed=$((failed + 1))
  fi
}
[ $broken -eq 1 ] || check_keys
follow_end
echo "$passed of $typed keys typed arrived, each once (keys.tsv less the keys this terminal keeps)"
[ -n "$escape_ms" ] && echo "measured: Esc in the key editor to the end of mo-cfg, ${escape_ms} ms"
finish "the keys" TERM
if [ $broken -eq 1 ]; then
  echo "FAIL: $emulator stopped passing keys to mo-cfg; the rest was not tried"
  exit 1
fi

# --- Run 2: F2 free, the DOS shell ------------------------------------------

# The DOS shell on F5 (Alt-S is not Alt-S everywhere) and nothing else bound:
# F2 free. The shell's child program is inside.sh --ask.
if begin shell --pc-palette && open_editor; then
  colour_of_f2
  free=$rgb
  if type_key_once F5 test -s "$work/modes.child"; then
    if ! cmp -s "$work/modes.pre.$n" "$work/modes.child"; then
      echo "FAIL the DOS shell: terminal modes $(cat "$work/modes.child") in the child"
      failed=$((failed + 1))
    fi
  else
    echo "FAIL the DOS shell: the child did not run"
    failed=$((failed + 1))
  fi
fi
finish "the DOS shell, then SIGTERM" TERM

echo "measured: with --pc-palette a used key's name ${used:-?}, a free one's ${free:-?} (rgb)"
if [ -z "${used:-}" ] || [ -z "${free:-}" ]; then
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

# --- The terminal's answers 600 ms late -------------------------------------

# Through the relay (tests/relay), which holds back all that the terminal
# sends by 600 ms, its answers to mo-cfg's start-up queries too, as a slow
# link does. pterm takes the PC's colours in 24-bit form alone (it ignores
# a new palette), and says what it is only in its answers: with
# --pc-palette a used key's name must still show the PC's grey, as in run
# 1. xfce4-terminal keeps F1 and is told from the other VTE terminals by
# its answer and its process: the menu must say that SHIFT-F1 opens the
# help, and SHIFT-F1 must open it.
notice_shown() { [[ $(screen_row $n 25) == *"SHIFT-F1 opens the help"* ]] || ended $n; }
help_shown() { [[ $(screen_of $n) == *"The Main Menu"* ]] || ended $n; }
if [ -n "$relay" ]; then
  case $emulator in
    pterm)
      if MO_CFG_WRAPPER="$relay --delay 600 --" begin 1211 --pc-palette && open_editor; then
        colour_of_f2
        echo "measured: through the relay a used key's name ${rgb:-?}, at once ${used:-?} (rgb)"
        if [ "${rgb:-}" != "170 170 170" ] || [ "$rgb" != "${used:-}" ]; then
          echo "FAIL late answers: a used key's name ${rgb:-not shown}, not the PC's grey as at once"
          failed=$((failed + 1))
        fi
      fi
      finish "late answers" TERM ;;
    xfce4-terminal)
      if MO_CFG_WRAPPER="$relay --delay 600 --" begin default; then
        if ! wait_for 20000 notice_shown || ended $n; then
          echo "FAIL late answers: the menu says: $(screen_row $n 25)"
          failed=$((failed + 1))
        elif ! type_key_once shift+F1 help_shown || ended $n; then
          echo "FAIL late answers: SHIFT-F1 did not open the help"
          failed=$((failed + 1))
        else
          echo "through the relay: the menu says SHIFT-F1 opens the help, and it does"
        fi
      fi
      finish "late answers" TERM ;;
  esac
fi

# --- The other ways of ending ---------------------------------------------

begin default && type_key_once q ended $n
finish "the normal exit"
for signal in INT HUP; do
  begin default
  finish "SIG$signal" "$signal"
done

echo end >"$work/next"
[ $failed -eq 0 ] && echo "PASS $emulator" || echo "$failed failures on $emulator"
[ $failed -eq 0 ]
