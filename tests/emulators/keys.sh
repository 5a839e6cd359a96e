#!/usr/bin/env bash
# The keys of a real terminal emulator, typed as a user would.
#
#   keys.sh EMULATOR MO-CFG MO-CFG-SCREEN-TEXT
#
# Starts a private X display (Xvfb), the emulator on it at its default
# settings, and in the emulator inside.sh, which runs mo-cfg once per key
# with MO.KEY binding "Display system info." to that key. Each key of
# keys.tsv is typed through XTEST (xdotool key without --window: some
# emulators ignore events sent to a window); it works when the
# system-information window shows in the recorded output (Esc, never a hot
# key, when it leaves the key-binding editor and mo-cfg ends). Keys that
# src/platform/terminal/kept_keys.tsv lists for this emulator (kept by the
# emulator, or sent as another key's bytes) are not typed. Before the keys,
# the colours: with --pc-palette a used and a free key must show as the
# PC's grey and white, read off screenshots (ImageMagick); on the first of
# them the key grid must mark exactly the keys kept_keys.tsv lists, and the
# status row name this terminal on one of them (the recorded output read
# as a screen by MO-CFG-SCREEN-TEXT). Then the ways of ending: the normal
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
screen_text=$(realpath "$3")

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
  konsole) run=(konsole --nofork --separate -p TerminalColumns=80 -p TerminalRows=25
                -p ShowTerminalSizeHint=false -e) ;;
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

# alacritty takes modifiers typed through XTEST only in a focused window,
# and terminology (an override-redirect window) keys at all.
case $emulator in alacritty | terminology) focus_window=1 ;; esac

n=0
session_cleanup() {
  [ -s "$work/pid.$n" ] && kill "$(cat "$work/pid.$n")" 2>/dev/null
  [ "$emulator" != tmux ] || tmux -L "mo-cfg-keys-$$" kill-server 2>/dev/null
  [ "$emulator" != screen ] || screen -S "mo-cfg-keys-$$" -X quit >/dev/null 2>&1
}
session_start "$emulator" import convert

# How often `text` occurs in the record of run n (0 when there is none).
count() { grep -aoF -- "$2" "$work/log.$1" 2>/dev/null | wc -l; }
has() { [ "$(count "$1" "$2")" -ge "${3:-1}" ]; }
ended() { [ -e "$work/status.$1" ]; }
shown_or_ended() { has "$1" "FREE:" || ended "$1"; }
editor_or_ended() { has "$1" "Bindings" 2 || ended "$1"; }

# --- The emulator ----------------------------------------------------------

# The emulators' settings start empty: what they write stays here.
export XDG_CONFIG_HOME=$work/config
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
if ! wait_for 30000 test -e "$work/state"; then
  echo "$emulator did not start"
  cat "$work/emulator.log"
  exit 1
fi
point_at_emulator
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
# F2's colour ("r g b", empty when not shown) in a run with "Display system
# info." on key code $1; with "kept" as $2, the kept keys are checked on
# the same screen (below).
colour_of_f2() {
  local shot="$work/shot.$((n + 1)).miff"
  rgb=""
  begin "$1" --pc-palette || return
  type_until 1 editor_or_ended $n
  if wait_for 10000 editor_shown "$shot"; then
    rgb=$(brightest "$shot" "$f2")
    [ "${2:-}" != kept ] || check_kept_keys "$shot"
  fi
  finish "the colours" TERM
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

check_kept_keys() {
  local LC_ALL=C.UTF-8  # the screen's text counted in characters
  local -A kept=() why=()
  local key reason
  while IFS=$'\t' read -r term key reason; do
    [ "$term" = "$emulator" ] && kept[$key]=1 && why[$key]=$reason
  done < <(grep -v '^#' "$kept_tsv")
  local -a rows names
  mapfile -t rows < <(screen_of $n)
  local k r c name mark ink bad=0 marked=() first=""
  # Key names and marks of the recorded screen, by cell.
  for ((k = 0; k < 120; k++)); do
    r=$((k % 20)) c=$((k / 20))
    name=${rows[3 + r]:2 + 13 * c:11}
    name=${name%% *}
    names[k]=${name%\*}
  done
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
    move_to $((first / 20)) $((first % 20))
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
    if ! wait_for 5000 status_is "$expected" "$above"; then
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
# The status row of run n names key $1.
status_names() { [[ "$(screen_row $n 25)" == "$(printf ' %11s │' "$1")"* ]]; }
# Moves the grid's cursor from F1 to column $1, row $2, a key at a time,
# each once the status row names the key it reached: first down to F2 (the
# status row on F1 may be a note of its own), then across, then up or down.
move_to() {
  local k=1 i
  type_until Down status_names "${names[1]}"
  for ((i = 0; i < $1; i++)); do
    k=$((k + 20))
    type_until Right status_names "${names[k]}"
  done
  for ((i = 1; i < $2; i++)); do
    k=$((k + 1))
    type_until Down status_names "${names[k]}"
  done
  [ "$2" -gt 0 ] || type_until Up status_names "${names[k - 1]}"
}

colour_of_f2 1211 kept  # F2 in use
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

# q, typed until mo-cfg ends: an emulator (zutty) now and then drops a
# typed key, and a q lost so left mo-cfg in its menu and every run after it
# without one.
begin default && type_until q ended $n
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
