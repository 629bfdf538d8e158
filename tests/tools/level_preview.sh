#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The live preview in the windowed game under Xvfb: a level source plays; the
# source saved with another sky is seen in the next pictures; a half-written
# save is reported on stderr and the game plays on; a source that cannot
# compile at the start stops the game with its message before a window opens.
set -euo pipefail
rollix="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null
unset DISPLAY WAYLAND_DISPLAY
source="$work/Preview hill.json"
level() { # $1: the sky's colour as "r, g, b"
  cat <<JSON
{
  "title": "Preview hill",
  "sky": {"top": [$1], "bottom": [$1]},
  "terrain": [
    {"name": "floor", "texture": "Terrain\\\\far hills.png",
     "outline": [[-2000, 300], [3000, 300], [3000, 900], [-2000, 900]]}
  ],
  "characters": [{"at": [0, 250], "player": true}]
}
JSON
}
level "200, 30, 30" > "$source"

# Saves while the game runs: a blue sky once the first picture is taken (an
# editor's save by rename), a half-written file once the third is.
shot() { for _ in $(seq 300); do [ -f "$work/shots/shot-$1.png" ] && return; sleep 0.1; done; }
(
  shot 01; level "30, 30, 200" > "$source.new"; mv "$source.new" "$source"
  shot 03; level "30, 200, 30" | head -c 60 > "$source"
) &
saver=$!
xvfb-run -a -s "-screen 0 640x480x24" "$rollix" --size 640x480 --no-vsync --level-source "$source" \
  --run-for 8 --shot-every 1 --shots "$work/shots" > "$work/out.txt" 2> "$work/err.txt" || {
  echo "the preview run failed:"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
wait "$saver"

for n in 01 02 03 04; do
  [ -f "$work/shots/shot-$n.png" ] || { echo "missing shot $n: the game stopped"; ls -l "$work/shots"; cat "$work/err.txt"; exit 1; }
done
# Red at first, blue after the save: the pictures before and after differ.
! cmp -s "$work/shots/shot-01.png" "$work/shots/shot-03.png" || { echo "the saved source was not seen"; exit 1; }
grep -q "^rollix: level source .*Preview hill.json reloaded" "$work/err.txt" || {
  echo "no reload reported:"; cat "$work/err.txt"; exit 1; }
grep -q "^rollix: .*Preview hill.json: not valid JSON" "$work/err.txt" || {
  echo "the half-written source was not reported:"; cat "$work/err.txt"; exit 1; }

# A source that cannot compile stops the game at once, naming the fault.
printf '{"title": 5}' > "$work/bad.json"
if "$rollix" --level-source "$work/bad.json" > /dev/null 2> "$work/err2.txt"; then
  echo "a bad source was played"; exit 1
fi
grep -q "^rollix: .*bad.json: level: title" "$work/err2.txt" || { cat "$work/err2.txt"; exit 1; }
echo "the preview reloaded the saved source and reported the half-written one"
