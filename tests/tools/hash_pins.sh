#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays the scripted runs a pin file lists, headless, and holds every state
# hash they print (one each 100 ticks, the end's, and the summary's points,
# items and finish) to the file. The runs cover the main level's long roam,
# every shipped route as written (gates, level switches, menus behind) and
# the menu levels idle, so a change that moves the simulation anywhere shows
# here with the run and tick where it first went another way.
#
# usage: hash_pins.sh ROLLIX DATA_DIR SOURCE_DIR PIN_FILE WORK_DIR [--update]
#
# A pin file is blocks of "== LEVEL | SCRIPT | TICKS" (SCRIPT relative to the
# source tree, "-" for no input) followed by the run's lines. --update plays
# the same runs and writes their lines into the file instead: only for a
# change that is meant to move the simulation, named in its commit.
set -euo pipefail
rollix=$1 data=$2 source=$3 pins=$4 work=$5 update=${6:-}
rm -rf "$work"
mkdir -p "$work"
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null

[ -s "$pins" ] || { echo "no pin file $pins"; exit 1; }
grep -q '^== ' "$pins" || { echo "$pins lists no runs"; exit 1; }

# The run's own lines: the hashes and the summary without its timing.
play() {
  local level=$1 script=$2 ticks=$3 out=$4
  local input=()
  [ "$script" = "-" ] || input=(--input "$source/$script")
  if ! "$rollix" --headless --level "$level" --ticks "$ticks" "${input[@]}" --data "$data" \
    </dev/null >"$out.raw" 2>"$out.err"; then
    echo "the run of $level ($script) failed:"
    tail -5 "$out.err"
    return 1
  fi
  sed -n -e '/^tick [0-9]* hash /p' -e '/^end tick /p' \
    -e 's/^ran \([0-9]*\) ticks .*| \(.*\)$/ran \1 ticks | \2/p' "$out.raw" >"$out"
}

trim() { sed 's/^ *//;s/ *$//' <<<"$1"; }

fresh="$work/fresh.txt"
: >"$fresh"
failed=0 broken=0 n=0
while IFS= read -r line; do
  case "$line" in
    "== "*) ;;
    *) continue ;;
  esac
  n=$((n + 1))
  IFS='|' read -r level script ticks <<<"${line#== }"
  level=$(trim "$level") script=$(trim "$script") ticks=$(trim "$ticks")
  [[ "$ticks" =~ ^[0-9]+$ ]] || { echo "bad tick count in: $line"; exit 1; }
  play "$level" "$script" "$ticks" "$work/run$n" || { failed=1 broken=1; continue; }
  { echo "$line"; cat "$work/run$n"; } >>"$fresh"
  # The pinned block of this run: the lines after its header up to the next.
  awk -v h="$line" '$0 == h { on = 1; next } /^== / { on = 0 } on' "$pins" >"$work/pinned$n"
  if ! cmp -s "$work/pinned$n" "$work/run$n"; then
    failed=1
    echo "$level ($script, $ticks ticks) went another way; first difference:"
    { diff "$work/pinned$n" "$work/run$n" || true; } | head -4
  fi
done <"$pins"

if [ "$update" = "--update" ]; then
  # A run that could not play would leave the file without its block.
  [ "$broken" -eq 0 ] || { echo "not updated: a run did not play"; exit 1; }
  { sed -n '/^#/p' "$pins"; cat "$fresh"; } >"$work/new-pins.txt"
  cp "$work/new-pins.txt" "$pins"
  echo "wrote $n runs to $pins"
  exit 0
fi
[ "$failed" -eq 0 ] || exit 1
echo "all $n runs took their pinned hashes"
