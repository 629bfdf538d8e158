#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A new player's way through the game, in a window under Xvfb, driven by the
# game's own input script. The first start (no profile): the maker's logo,
# the main level with its game menu asking for a name, the name typed, the
# first tutorial with its help, its gate (the shipped route), the second
# tutorial, EXIT LEVEL to the level choice, its LEVELS gate and page (open on
# the player's last level, with its record), the first tutorial chosen there,
# and EXIT ROLLIX from its game menu. The second start: the player is still
# there (no name is asked), the way to the level choice and its page, the
# first tutorial played to its gate once more, and the game left again.
# Each finished run is kept as a replay that plays back to its end state.
set -euo pipefail
rollix="$1"
route="$2"   # the first tutorial's shipped route (content/replays/Tutorial 01.txt)
data="$3"
work="${4:-$(mktemp -d)}"
rm -rf "$work"
mkdir -p "$work"
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null
unset DISPLAY WAYLAND_DISPLAY

# The route's ticks are the level's own: shifted so that its tick 1 is the
# tick after the help closes; it takes the gate at its tick 1723, and its
# keys after tick 1760 (taps of the jump key for a slower hand) are left out.
shifted() { awk -v at="$1" '/^[0-9]/ && $1 <= 1760 { $1 = $1 + at; print }' "$route"; }
tap() { echo "$1 down $2"; echo "$(($1 + 1)) up $2"; }

# The first tutorial from its help to its gate, from tick $1; the keys are
# let go after the gate.
tutorial() {
  tap "$1" Space
  shifted "$1"
  echo "$(($1 + 1760)) up Right"
  echo "$(($1 + 1760)) up Control"
  echo "$(($1 + 1760)) up Up"
}
# From the main level's or a tutorial's play, at tick $1 with $2 presses of
# Up to reach EXIT LEVEL, to the level choice; its LEVELS gate; the first
# tutorial chosen on the page (it opens on the player's last level).
to_level_choice_and_back() {
  tap "$1" Escape
  for i in $(seq 1 "$2"); do tap $(($1 + 10 * i)) Up; done
  tap $(($1 + 100)) Enter
  echo "$(($1 + 300)) down Right"
  echo "$(($1 + 700)) up Right"
  tap $(($1 + 760)) Enter
}
# EXIT ROLLIX from a tutorial's game menu, its help closed at tick $1.
leave() {
  tap "$1" Space
  tap $(($1 + 100)) Escape
  tap $(($1 + 120)) Up
  tap $(($1 + 140)) Enter
  tap $(($1 + 200)) Space
}

{
  tap 60 Space          # the logo gives way to the main level
  tap 400 Escape        # no player yet: the game menu's Escape asks for a name
  echo "420 type Journey"
  tap 440 Enter        # the new player goes to the first tutorial
  tutorial 900          # its help stays until a key; then the route to the gate
  tap 3200 Space        # the second tutorial's help
  to_level_choice_and_back 3250 2
  leave 4300
} > "$work/first.txt"
{
  tap 60 Space
  to_level_choice_and_back 400 2
  tutorial 1400
  leave 3700
} > "$work/again.txt"

run() {
  local name="$1"
  if ! xvfb-run -a -s "-screen 0 1024x768x24" "$rollix" --data "$data" --size 800x600 --no-vsync \
       --input "$work/$name.txt" --run-for 600 --shots "$work/shots-$name" --shot-every 2 \
       > "$work/$name-out.txt" 2> "$work/$name-err.txt"; then
    echo "the $name run failed:"; cat "$work/$name-out.txt" "$work/$name-err.txt"; exit 1
  fi
  if [ -e "$ROLLIX_HOME/Rollix_Error.txt" ]; then
    echo "errors were caught in the $name run:"; cat "$ROLLIX_HOME/Rollix_Error.txt"; exit 1
  fi
}
runs() { find "$ROLLIX_HOME/Gbvs" -name 'Tutorial 01 Journey *.gbv' 2>/dev/null | sort; }

run first
[ -f "$ROLLIX_HOME/MubDat.ini" ] || { echo "no player data was saved"; exit 1; }
LC_ALL=C grep -aqP 'J\x00o\x00u\x00r\x00n\x00e\x00y\x00' "$ROLLIX_HOME/MubDat.ini" ||
  { echo "the player Journey is not in the player data"; exit 1; }
[ "$(runs | wc -l)" -eq 1 ] || { echo "the first tutorial's run was not kept:"; ls -R "$ROLLIX_HOME"; exit 1; }
if find "$ROLLIX_HOME/Gbvs" -name 'Vortan*' | grep -q .; then echo "the logo's run was kept"; exit 1; fi

run again
[ "$(runs | wc -l)" -eq 2 ] || { echo "the second start did not play the first tutorial for Journey:"; ls -R "$ROLLIX_HOME"; exit 1; }
while IFS= read -r replay; do
  "$rollix" --data "$data" --validate "$replay" | grep -q matches ||
    { echo "$replay does not play back to its end"; exit 1; }
done < <(runs)
echo "the journey: $(runs | wc -l) runs of the first tutorial kept; screenshots in $work/shots-first and $work/shots-again"
exit 0
