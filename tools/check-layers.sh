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
      [ "$file" = main.cpp ] || rule="a backend: only main.cpp includes one"
      return 0 ;;
    platform)
      rule="not a layer: platform/ holds pc/, dos/ and the backends' folders"
      return 0 ;;
  esac
  # `to` is a subsystem (an unknown folder ranks with the top).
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

include_re='^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]+)"'
messages=$(
  cd "$src"
  grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' . --include='*.h' --include='*.cpp' |
    while IFS=: read -r file line text; do
      file=${file#./}
      [[ $text =~ $include_re ]] || continue
      layer_of "${BASH_REMATCH[1]}"
      to=$layer
      [ "$to" = "" ] && continue
      layer_of "$file"
      from=$layer
      broken_rule "$from" "$to" "$file"
      [ -z "$rule" ] || echo "$file:$line: ${from:-src}/ includes $to/ ($rule)"
    done | sort -t: -k1,1 -k2,2n
) || true
[ -z "$messages" ] && exit 0
echo "$messages"
exit 1
