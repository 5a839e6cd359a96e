#!/usr/bin/env bash
# Checks that every source under src/ includes only its own layer and the
# layers below it:  platform < ui < common < colors < popups < app.
# src/main.cpp stands above them all. Prints each upward include and exits 1
# when there is one; 0 otherwise.
# Usage: tools/check-layers.sh [source directory, default: the src/ beside tools/]
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
layers=(platform ui common colors popups app)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

status=0
for layer in "${layers[@]}"; do
  own=$(rank "$layer")
  [ -d "$src/$layer" ] || continue
  while IFS=: read -r file line text; do
    target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)\/.*/\1/' <<<"$text")
    to=$(rank "$target")
    if [ "$to" -gt "$own" ]; then
      echo "${file#"$src"/}:$line: $layer/ includes $target/ (a layer above it)"
      status=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$src/$layer" \
             --include='*.h' --include='*.cpp' || true)
done
exit "$status"
