#!/usr/bin/env bash
# Checks the includes of every source under src/ (.h, .cpp and .inc files)
# against the program's layers.
#
# The subsystems are ranked  ui < common < colors < popups < app,  and each
# includes only its own layer, the layers below it and the emulated PC's two
# lower layers, platform/pc and platform/dos. Beneath them:
# - platform/pc/ (the machine) includes platform/pc/ only;
# - platform/dos/ (the DOS services) includes platform/dos/ and platform/pc/;
# - every other folder of platform/ is a backend (terminal, headless,
#   printout): it includes its own folder and platform/pc/ only.
# No source includes a backend but the backend itself and src/main.cpp, the
# one place where a backend and the subsystems meet (the tests and the
# fuzzers, outside src/, attach backends too). Other sources at the top of
# src/ stand above the subsystems: a bare name such as "program_state.h" is
# one of them unless the including file's folder holds that name.
#
# The program's headers are named from src/, in quotes or in angle brackets
# alike, never relative to the including file ("../x.h"). Of the system's
# headers, the C++ standard library's are open to every folder; ncurses' to
# platform/terminal/ alone; the others (POSIX, C) to the folders that
# `allowed_system` below names.
#
# Each folder's state record (the `x_state.h` of folder x: `xState` or
# `x_state`, of type `XState`) is named by that folder's sources alone; the
# rest of the program calls the folder's functions.
#
# Prints each include or name that breaks a rule, sorted, and exits 1 when
# there is one; 0 otherwise.
# Usage: tools/check-layers.sh [source directory, default: the src/ beside tools/]
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
subsystems=(ui common colors popups app program)
top=${#subsystems[@]}  # the rank of a source at the top of src/

# Each helper sets a variable instead of printing, so that the loop below
# runs without a subshell per include.

# rank_of NAME: `rank` is the subsystem's rank, -1 for another name.
rank_of() {
  local i
  rank=-1
  for i in "${!subsystems[@]}"; do
    if [ "${subsystems[$i]}" = "$1" ]; then rank=$i; return 0; fi
  done
  return 0
}

# layer_of PATH: `layer` is the layer a path below src/ belongs to:
# platform/NAME for the platform's folders, the first folder otherwise, ""
# for a file at the top.
layer_of() {
  case "$1" in
    platform/*/*) local rest=${1#platform/}; layer="platform/${rest%%/*}" ;;
    */*) layer=${1%%/*} ;;
    *) layer="" ;;
  esac
}

# allowed_system FROM HEADER: succeeds when layer FROM may include the
# system header HEADER (neither the C++ standard library's nor ncurses').
allowed_system() {
  case "$1" in
    platform/dos | platform/terminal) return 0 ;;
    "" | program) case "$2" in fcntl.h | getopt.h | unistd.h) return 0 ;; esac ;;
    common | popups) [ "$2" = unistd.h ] && return 0 ;;
  esac
  return 1
}

# is_ncurses HEADER: succeeds for a header of ncurses.
is_ncurses() {
  case "${1#ncursesw/}" in
    ncurses/* | curses.h | ncurses.h | term.h | termcap.h | unctrl.h | panel.h | menu.h | form.h | \
      eti.h | etip.h | cursesapp.h | cursesf.h | cursesm.h | cursesp.h | cursesw.h | cursslk.h | \
      ncurses_dll.h | term_entry.h | tic.h | nc_tparm.h) return 0 ;;
  esac
  return 1
}

# broken_rule FROM TO FILE: `rule` is the rule an include of layer TO from
# layer FROM (in FILE) breaks, or "".
broken_rule() {
  local from=$1 to=$2 file=$3
  rule=""
  [ "$from" != "$to" ] || return 0
  case "$to" in
    platform/pc) return 0 ;;
    platform/dos)
      case "$from" in
        platform/pc | platform) rule="a layer above it" ;;
        platform/*) rule="a backend stands on platform/pc/ alone" ;;
      esac
      return 0 ;;
    platform/*)
      [ "$file" = program/main.cpp ] || [ "$file" = main.cpp ] || rule="a backend: only main.cpp includes one"
      return 0 ;;
    platform)
      rule="not a layer: platform/ holds pc/, dos/ and the backends' folders"
      return 0 ;;
  esac
  # `to` is a subsystem or the top of src/ (an unknown folder ranks with the
  # top).
  rank_of "$to"
  local to_rank=$rank
  [ "$to_rank" -ge 0 ] || to_rank=$top
  case "$from" in
    platform | platform/*) rule="a layer above it" ;;
    "") ;;
    *) rank_of "$from"; if [ "$to_rank" -gt "$rank" ]; then rule="a layer above it"; fi ;;
  esac
  return 0
}

# check FILE NAME ANGLED: `message` is what breaks in FILE's include of NAME
# (in angle brackets when ANGLED is 1), or "".
check() {
  local file=$1 name=$2 angled=$3 from dir
  message=""
  layer_of "$file"
  from=$layer
  dir=.
  [[ $file != */* ]] || dir=${file%/*}
  case "$name" in
    ./* | ../* | */./* | */../*)
      message="${from:-src}/ includes $name (a path relative to the file: name it from src/)"
      return 0 ;;
  esac
  if [ "$angled" = 1 ]; then
    # A name of the program's own, or the system's?
    layer_of "$name"
    rank_of "$layer"
    if [ "$rank" -lt 0 ] && [ "${layer%%/*}" != platform ] && ! [ -f "$name" ]; then
      if is_ncurses "$name"; then
        [ "$from" = platform/terminal ] ||
          message="${from:-src}/ includes <$name> (ncurses: the terminal backend's alone)"
      elif [[ ! $name =~ ^[a-z_]+$ ]] && ! allowed_system "$from" "$name"; then
        message="${from:-src}/ includes <$name> (a system header this folder may not use)"
      fi
      return 0
    fi
  elif [[ $name != */* ]]; then
    # A bare name: a neighbour in the including file's folder, a file at the
    # top of src/, or a header generated by the build (not checked here).
    [ "$dir" != . ] || return 0
    [ ! -f "$dir/$name" ] || return 0
    [ -f "$name" ] || return 0
  fi
  layer_of "$name"
  broken_rule "$from" "$layer" "$file"
  [ -z "$rule" ] || message="${from:-src}/ includes ${layer:-the top of src}/ ($rule)"
  return 0
}

# The records: `record_folder[name]` is the folder whose record NAME is.
declare -A record_folder=()
while IFS= read -r header; do
  header=${header#"$src"/}
  folder=${header%/*}
  base=${header##*/}
  base=${base%_state.h}
  for name in "${base}State" "${base^}State" "${base}_state"; do record_folder[$name]=$folder; done
done < <(find "$src" -mindepth 2 -name '*_state.h' | sort)
record_names=$(IFS='|'; echo "${!record_folder[*]}")

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">]'
messages=$(
  cd "$src"
  {
    grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' . \
      --include='*.h' --include='*.cpp' --include='*.inc' |
      while IFS=: read -r file line text; do
        file=${file#./}
        [[ $text =~ $include_re ]] || continue
        angled=0
        [ "${BASH_REMATCH[1]}" = '<' ] && angled=1
        check "$file" "${BASH_REMATCH[2]}" "$angled"
        [ -z "$message" ] || echo "$file:$line: $message"
      done
    # The records' names, outside includes and comments.
    [ -z "$record_names" ] ||
      grep -rnwE "$record_names" . --include='*.h' --include='*.cpp' --include='*.inc' |
      while IFS=: read -r file line text; do
        file=${file#./}
        [[ $text =~ ^[[:space:]]*#[[:space:]]*include ]] && continue
        text=${text%%//*}
        layer_of "$file"
        for name in $(grep -owE "$record_names" <<<"$text" | sort -u); do
          folder=${record_folder[$name]}
          [ "$layer" = "$folder" ] ||
            echo "$file:$line: ${layer:-src}/ names $name (the $folder/ record: only $folder/ reads and writes it)"
        done
      done || true
  } | sort -t: -k1,1 -k2,2n
) || true
[ -z "$messages" ] && exit 0
echo "$messages"
exit 1
