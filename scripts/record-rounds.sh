#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Records the designer rounds of Zestars that ship with the game
# (content/static/Gbvs/Zestars 2min.gbv, 5min, 10min) from the round script
# content/rounds/Zestars.txt, each a timed round played headless until its
# clock ends it, and prints each round's score.
#
#   scripts/record-rounds.sh [BUILD_DIR]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-asan}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export ROLLIX_HOME="$work/home"
for minutes in 2 5 10; do
  replay="content/static/Gbvs/Zestars ${minutes}min.gbv"
  # The teleport's fades hold the level's clock, so the run goes on a while
  # past the round's length; the round-over screen holds the level still.
  ticks=$((minutes * 6000 * 6 / 5))
  report="$("$build/rollix" --headless --level Zestars --round "$minutes" --ticks "$ticks" \
    --input content/rounds/Zestars.txt --save-replay "$replay" --data "$build" | grep '^ran ')"
  check="$("$build/rollix" --validate "$replay" --data "$build")"
  end="$(printf '%s\n' "$check" | sed -n 's/.*, tick \([0-9]*\), hash.*/\1/p')"
  [ "$end" = $((minutes * 6000)) ] || { echo "record-rounds: the $minutes minute round did not end: $check" >&2; exit 1; }
  echo "Zestars ${minutes}min: $(printf '%s\n' "$report" | sed -n 's/.*| points \([0-9]*\) .*/\1/p') points"
done
