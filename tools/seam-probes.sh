#!/usr/bin/env bash
# Builds the seam probes of the test suite and judges each: a probe whose
# first line says "fails" must be refused, by the build (a header out of the
# layer's reach: missing, or one of the headers refused to it) or by the seam
# check (tools/check-seam.sh) on what was built; one that says "builds" must
# build, and pass the check. A probe that fails to build for another reason
# is a fault of the probe.
# Usage: tools/seam-probes.sh LAYERS.TXT PROBES.TXT
#   PROBES.TXT: one probe a line: its target, its object directory (of the
#   build), the layer it stands for, its source.
set -uo pipefail
table=$1
probes=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(awk '$1 == "build" { print $2 }' "$table")

targets=() pairs=()
declare -A want objects layer source
while read -r target dir as file; do
  [ -n "$target" ] || continue
  targets+=("$target")
  pairs+=("$dir=$as")
  objects[$target]=$dir layer[$target]=$as source[$target]=$file
  case $(head -n 1 "$file") in
    "// fails:"*) want[$target]=fails ;;
    "// builds:"*) want[$target]=builds ;;
    *) echo "$file: the first line says neither \"// fails:\" nor \"// builds:\""; exit 1 ;;
  esac
done <"$probes"
[ ${#targets[@]} -gt 0 ] || { echo "seam-probes.sh: no probes in $probes"; exit 1; }

# All at once, going on past the ones that fail.
keep_going=(-k)
[ -f "$build/build.ninja" ] && keep_going=(-k 0)
out=$(cmake --build "$build" --target "${targets[@]}" -- "${keep_going[@]}" 2>&1)

# Each failed compile's messages, by the probe's object directory.
declare -A failed
current=""
while IFS= read -r line; do
  case $line in
    FAILED:*)
      current=""
      for target in "${targets[@]}"; do
        [[ $line == *"${objects[$target]}/"* ]] && current=$target
      done
      [ -z "$current" ] || failed[$current]="" ;;
    "["*"/"*"]"* | ninja:*) current="" ;;
    *) [ -z "$current" ] || failed[$current]+="$line"$'\n' ;;
  esac
done <<<"$out"

# The check, once, on every probe that built.
built=()
for i in "${!targets[@]}"; do
  [ -n "${failed[${targets[$i]}]+set}" ] || built+=("${pairs[$i]}")
done
found=""
[ ${#built[@]} -eq 0 ] || found=$("$here/check-seam.sh" "$table" "${built[@]}")

faults=0
for target in "${targets[@]}"; do
  name=${source[$target]#"$(dirname "$(dirname "$(dirname "${source[$target]}")")")/"}
  if [ -n "${failed[$target]+set}" ]; then
    if grep -qE "No such file or directory|file not found|is the terminal backend's" <<<"${failed[$target]}"; then
      verdict=fails how="refused by the build"
    else
      verdict=broken how="failed to build for another reason:"$'\n'"${failed[$target]}"
    fi
  else
    mine=$(grep -F "${layer[$target]}: ${objects[$target]}/" <<<"$found" || true)
    if [ -n "$mine" ]; then
      verdict=fails how="refused by the check:"$'\n'"$mine"
    else
      verdict=builds how="built, and the check finds nothing"
    fi
  fi
  if [ "$verdict" = "${want[$target]}" ]; then
    echo "ok    $name: $how" | head -n 2
  else
    echo "WRONG $name (wants: ${want[$target]}): $how"
    faults=$((faults + 1))
  fi
done
[ $faults -eq 0 ] || { echo "seam-probes.sh: $faults of ${#targets[@]} probes end as they should not"; exit 1; }
