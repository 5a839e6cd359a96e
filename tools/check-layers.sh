#!/usr/bin/env bash
# Checks the includes of every source under src/ against the program's layers.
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
# src/ stand above the subsystems.
#
# Prints each include that breaks a rule, sorted, and exits 1 when there is
# one; 0 otherwise.
# Usage: tools/check-layers.sh [source directory, default: the src/ beside tools/]
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
subsystems=(ui common colors popups app)
top=${#subsystems[@]}  # the rank of a source at the top of src/

rank() {
  local i
  for i in "${!subsystems[@]}"; do
    [ "${subsystems[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

# The layer a path below src/ belongs to: platform/NAME for the platform's
# folders, the first folder otherwise, "" for a file at the top.
layer_of() {
  case "$1" in
    platform/*/*) local rest=${1#platform/}; echo "platform/${rest%%/*}" ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# The rule an include of `to` (a layer) from `from` (a layer; the file's path
# in $3) breaks, or nothing.
broken_rule() {
  local from=$1 to=$2 file=$3
  [ "$from" != "$to" ] || return 0
  case "$to" in
    platform/pc) return 0 ;;
    platform/dos)
      case "$from" in
        platform/pc | platform) echo "a layer above it" ;;
        platform/*) echo "a backend stands on platform/pc/ alone" ;;
      esac
      return 0 ;;
    platform/*)
      [ "$file" = main.cpp ] || echo "a backend: only main.cpp includes one"
      return 0 ;;
    platform)
      echo "not a layer: platform/ holds pc/, dos/ and the backends' folders"
      return 0 ;;
  esac
  # `to` is a subsystem (an unknown folder ranks with the top).
  local to_rank
  to_rank=$(rank "$to")
  [ "$to_rank" -ge 0 ] || to_rank=$top
  case "$from" in
    platform | platform/*) echo "a layer above it" ;;
    "") ;;
    *) if [ "$to_rank" -gt "$(rank "$from")" ]; then echo "a layer above it"; fi ;;
  esac
  return 0
}

messages=$(
  cd "$src"
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' . --include='*.h' --include='*.cpp' |
    while IFS=: read -r file line text; do
      file=${file#./}
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"$text")
      from=$(layer_of "$file")
      to=$(layer_of "$target")
      [ "$to" = "" ] && continue
      rule=$(broken_rule "$from" "$to" "$file")
      [ -z "$rule" ] || echo "$file:$line: ${from:-src}/ includes $to/ ($rule)"
    done | sort -t: -k1,1 -k2,2n
) || true
[ -z "$messages" ] && exit 0
echo "$messages"
exit 1
