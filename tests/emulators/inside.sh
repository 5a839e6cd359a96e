#!/usr/bin/env bash
# Runs inside the terminal emulator under test, in the work directory that
# keys.sh made: mo-cfg once for each run the driver names in the file
# "next" (its number, the key code for MO.KEY and options for mo-cfg),
# started through the command in wrapper.N where there is one, recorded by
# script(1): its output as log.N, what it reads as in.N; before and after
# each, the terminal's modes as its answers to queries tell them
# (modes.pre.N, modes.N) and the line modes (stty.pre.N, stty.N).
#
#   inside.sh WORKDIR MO-CFG          the loop
#   inside.sh --ask FILE              the modes now, into FILE (the child
#                                     program of the DOS shell runs this)
set -u

# What the terminal says about the modes mo-cfg sets: the kitty keyboard
# flags (CSI ? u), DECRQM for Meta as Esc (1036) and application cursor keys
# (1); the primary device attributes (CSI c) end the answer, since every
# terminal sends those. A terminal that knows none of the rest says less.
ask() {
  local saved reply=""
  saved=$(stty -g)
  stty raw -echo
  printf '\033[?u\033[?1036$p\033[?1$p\033[c'
  IFS= read -r -s -d c -t 30 reply
  stty "$saved"
  # The device attributes themselves are the same every time: dropped.
  printf '%q\n' "${reply%$'\033'\[\?*}" >"$1"
}

if [ "$1" = --ask ]; then
  ask "$2"
  exit 0
fi

work=$1
bin=$2
cd "$work" || exit 1
echo "$TERM" >term
echo ready >state

while :; do
  until [ -e next ]; do sleep 0.01; done
  read -r n code options <next
  rm -f next
  [ "$n" = end ] && break
  # MO.KEY: "Display system info." (function 57) on the key under test, the
  # other hot keys (DOS shell 52, help 69) and everything else on no key;
  # "shell": the DOS shell on F5; "default": no MO.KEY.
  : >MO.KEY
  for ((f = 0; f < 72; f++)); do
    c=-1
    [ $f -eq 57 ] && c=$code
    [ "$code" = shell ] && { c=-1; [ $f -eq 52 ] && c=1214; }
    printf '%s\r\nN/A\r\n' "$c" >>MO.KEY
  done
  [ "$code" = default ] && rm -f MO.KEY
  stty -g >"stty.pre.$n"
  ask "modes.pre.$n"
  wrapper=""
  [ -e "wrapper.$n" ] && wrapper=$(cat "wrapper.$n")
  COMSPEC="$work/child.sh" script -qfec "echo \$\$ >pid.$n; exec $wrapper '$bin' $options" \
    -I "in.$n" -O "log.$n"
  echo $? >status.tmp
  stty -g >"stty.$n"
  ask "modes.$n"
  mv status.tmp "status.$n"
done
echo done >state
