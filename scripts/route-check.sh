#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Plays a level's scripted route headless many times, every key event moved
# by a few ticks as a person would press it, and tells how many runs still
# take the gate, with their finishing ticks and scores.
#
#   scripts/route-check.sh [--runs N] [--shift S] [--ticks T] [--need PERCENT]
#                          [--build DIR] [--catalogue FILE] LEVEL [SCRIPT]
#
# SCRIPT defaults to content/replays/LEVEL.txt. Run 1 plays the route as
# written; every later run moves each key event by a whole number of ticks
# from -S to S (drawn from the run's number, so a check repeats exactly),
# keeping each key's presses and releases in their order. Without --ticks a
# run lasts as long as the level's shipped replay (or 3000 ticks past the
# script's last event when there is none), at least as long as the fifth time
# of the level's record table, plus 20 * S.
#
# The level's default record table comes from the catalogue (FILE, a path
# from the source tree's top or an absolute one; content/catalogue.json by
# default): the route as written must take the gate no later than the table's
# fifth time (T + 4 dT; a table without times, T 0, sets none) and with at
# least its fifth score (S - 4 dS). A level the catalogue does not list (the
# main level) is held to the gate alone. Exit 0 when the route as written
# takes the gate within the table's fifth time and score and at least PERCENT
# (default 0) of all runs take the gate; 1 otherwise; 2 on bad arguments or
# when the game cannot run the level.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=20 shift_by=3 ticks="" need=0 build=build-asan catalogue=content/catalogue.json
usage() { sed -n 's/^#   //p;s/^#                          //p' "$0" | head -2 >&2; exit 2; }
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="${2:?}"; shift 2 ;;
    --shift) shift_by="${2:?}"; shift 2 ;;
    --ticks) ticks="${2:?}"; shift 2 ;;
    --need) need="${2:?}"; shift 2 ;;
    --build) build="${2:?}"; shift 2 ;;
    --catalogue) catalogue="${2:?}"; shift 2 ;;
    --*) usage ;;
    *) break ;;
  esac
done
[ $# -ge 1 ] && [ $# -le 2 ] || usage
level="${1%.map}"
script="${2:-content/replays/$level.txt}"
for n in "$runs" "$shift_by" "$need" ${ticks:+"$ticks"}; do
  [[ "$n" =~ ^[0-9]+$ ]] || { echo "route-check: $n is not a whole number" >&2; exit 2; }
done
[ "$runs" -ge 1 ] || { echo "route-check: --runs must be at least 1" >&2; exit 2; }
[ -f "$script" ] || { echo "route-check: no script $script" >&2; exit 2; }
[ -f "$catalogue" ] || { echo "route-check: no catalogue $catalogue" >&2; exit 2; }
rollix="$build/rollix"
[ -x "$rollix" ] || { echo "route-check: no game at $rollix (build it first)" >&2; exit 2; }
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The runs keep their player data and replays to themselves.
export ROLLIX_HOME="$work/home"

# The fifth time and fifth score of the level's default record table, empty
# when the catalogue does not list the level (a fifth time of 0: no times).
fifth_time="" fifth_score=""
table="$(awk -v file="\"file\": \"$level.map\"" '
  index($0, file) {
    line = $0
    sub(/.*"records": *\{/, "", line)
    sub(/\}.*/, "", line)
    gsub(/[" ]/, "", line)
    n = split(line, kv, ",")
    for (i = 1; i <= n; i++) { split(kv[i], p, ":"); r[p[1]] = p[2] }
    if (("T" in r) && ("dT" in r) && ("S" in r) && ("dS" in r))
      print (r["T"] > 0 ? r["T"] + 4 * r["dT"] : 0), r["S"] - 4 * r["dS"]
    exit
  }' "$catalogue")"
if [ -n "$table" ]; then
  fifth_time="${table%% *}" fifth_score="${table#* }"
  [[ "$fifth_time" =~ ^[0-9]+$ && "$fifth_score" =~ ^-?[0-9]+$ ]] ||
    { echo "route-check: the catalogue's record table of $level cannot be read" >&2; exit 2; }
fi

if [ -z "$ticks" ]; then
  replay="content/static/Gbvs/$level.gbv"
  if [ -f "$replay" ]; then
    # A replay recorded on an older version of the level does not match it:
    # its length says nothing then.
    ticks="$({ "$rollix" --validate "$replay" --data "$build" 2>&1 || true; } |
      sed -n 's/.* matches: .*, tick \([0-9]*\), hash.*/\1/p')"
    [ -n "$ticks" ] || echo "note: $replay does not match the level as built; its length is not used" >&2
  fi
  if [ -z "$ticks" ]; then
    last="$(awk '$1 ~ /^[0-9]+$/ && ($2 == "down" || $2 == "up") { t = $1 } END { print t + 0 }' "$script")"
    ticks=$((last + 3000))
  fi
  [ -n "$fifth_time" ] && [ "$fifth_time" -gt "$ticks" ] && ticks="$fifth_time"
  ticks=$((ticks + 20 * shift_by))
fi

# The script of run $1: every key event moved by -S..S ticks (run 1: as it
# stands), each key's events kept in order at least a tick apart, all events
# sorted by tick; other lines (typing, comments) stay where they are.
shifted() {
  awk -v run="$1" -v s="$shift_by" '
    BEGIN { srand(run) }
    $1 ~ /^[0-9]+$/ && ($2 == "down" || $2 == "up") {
      t = $1
      if (run > 1) t += int(rand() * (2 * s + 1)) - s
      key = $3
      if (t < 1) t = 1
      if (key in last && t <= last[key]) t = last[key] + 1
      last[key] = t
      $1 = t
      print
      next
    }
    $1 ~ /^[0-9]+$/ { print }
  ' "$script" | sort -n -s -k1,1
}

took=0 first_took=0 first_tick=0 first_score=0 ticks_seen="" scores_seen=""
for ((r = 1; r <= runs; r++)); do
  shifted "$r" > "$work/run.txt"
  if ! out="$("$rollix" --headless --level "$level" --ticks "$ticks" --input "$work/run.txt" --data "$build" \
    2> "$work/err.txt")"; then
    echo "route-check: run $r failed:" >&2
    cat "$work/err.txt" >&2
    exit 2
  fi
  report="$(printf '%s\n' "$out" | tail -1)"
  finish="$(printf '%s\n' "$report" |
    sed -n "s/.* finished $(printf '%s' "$level" | sed 's/[.[\*^$/]/\\&/g')\.map at tick \([0-9]*\) score \(.*\) level .*/\1 \2/p")"
  if [ -n "$finish" ]; then
    took=$((took + 1))
    tick="${finish%% *}" score="${finish#* }"
    [ "$r" -eq 1 ] && first_took=1 first_tick="$tick" first_score="${score%% *}"
    ticks_seen="$ticks_seen $tick"
    scores_seen="$scores_seen ${score%% *}"
    echo "run $r: gate at tick $tick, score $score"
  else
    echo "run $r: no gate in $ticks ticks"
  fi
done

range() { tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n '1p;$p' | paste -sd' ' | awk '{ print $1 ($2 != $1 ? " to " $2 : "") }'; }
summary="$level: $took of $runs runs took the gate (key events moved by up to $shift_by ticks)"
[ "$took" -gt 0 ] && summary="$summary; ticks $(echo "$ticks_seen" | range), scores $(echo "$scores_seen" | range)"
echo "$summary"
[ -n "$fifth_time" ] && echo "$level's record table: fifth time $fifth_time, fifth score $fifth_score"
[ "$first_took" -eq 1 ] || { echo "route-check: the route as written does not take the gate" >&2; exit 1; }
if [ -n "$fifth_time" ] && [ "$fifth_time" -gt 0 ] && [ "$first_tick" -gt "$fifth_time" ]; then
  echo "route-check: the route as written takes the gate at tick $first_tick, later than the record table's fifth time $fifth_time" >&2
  exit 1
fi
if [ -n "$fifth_score" ] && [ "$first_score" -lt "$fifth_score" ]; then
  echo "route-check: the route as written scores $first_score, below the record table's fifth score $fifth_score" >&2
  exit 1
fi
[ $((took * 100)) -ge $((need * runs)) ] || { echo "route-check: fewer than $need% of the runs took the gate" >&2; exit 1; }
