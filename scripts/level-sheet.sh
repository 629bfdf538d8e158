#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Draws docs/levels.png: every level that ships a scripted run
# (content/replays/NAME.txt) at its start, at the middle of the run and as it
# takes its gate, one row a level, taken by the game itself under Xvfb.
#
#   scripts/level-sheet.sh [BUILD_DIR]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
shots=()
for script in content/replays/*.txt; do
  name="$(basename "$script" .txt)"
  replay="content/static/Gbvs/$name.gbv"
  [ -f "$replay" ] || { echo "level-sheet: $name has no shipped replay; skipped" >&2; continue; }
  end="$("$build/rollix" --validate "$replay" --data "$build" | sed -n 's/.*, tick \([0-9]*\), hash.*/\1/p')"
  [ -n "$end" ] || { echo "level-sheet: the replay of $name does not validate" >&2; exit 1; }
  finish="$("$build/rollix" --headless --level "$name" --ticks "$end" --input "$script" --data "$build" |
    sed -n 's/.* finished .* at tick \([0-9]*\).*/\1/p')"
  [ -n "$finish" ] || { echo "level-sheet: the run of $name never takes its gate" >&2; exit 1; }
  gate=$((finish + 40 < end ? finish + 40 : end))
  for at in 60 $((finish / 2)) "$gate"; do
    shot="$work/$name $at.png"
    xvfb-run -a -s "-screen 0 1024x768x24" "$build/rollix" --size 1024x768 --data "$build" \
      --screenshot "$shot" --level "$name" --ticks "$at" --input "$script" >/dev/null
    shots+=("$shot")
  done
  echo "level-sheet: $name: start, tick $((finish / 2)), gate at tick $finish"
done
[ ${#shots[@]} -gt 0 ] || { echo "level-sheet: no level ships a scripted run" >&2; exit 1; }
"$build/rollix-sheet" docs/levels.png 3 320 240 "${shots[@]}"
