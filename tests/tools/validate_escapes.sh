#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A replay whose level name and file name hold terminal escapes (clear the
# screen, set the window title, ring the bell): --validate refuses it and
# names both, with the control characters shown as \xNN, never sent.
# usage: validate_escapes.sh ROLLIX DATA_DIR REPLAY WORK_DIR
set -euo pipefail
rollix=$1 data=$2 replay=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null

# The level name is the replay's first string: a length of 15, then the name.
copy="$work/run"$'\e[31m'"red.gbv"
cp "$replay" "$copy"
[ "$(od -An -t d4 -N 4 "$copy" | tr -d ' ')" -eq 15 ] || { echo "the replay's level name is not 15 long"; exit 1; }
printf '\e[2J\e]0;XY\a.map' | dd of="$copy" bs=1 seek=4 conv=notrunc status=none

status=0
"$rollix" --validate "$copy" --data "$data" >"$work/out" 2>"$work/err" || status=$?
cat "$work/out" "$work/err" >"$work/all"
if [ "$status" -ne 1 ]; then
  echo "--validate exited $status on a replay of a level that does not exist"
  exit 1
fi
if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/all"; then
  echo "control characters reached the terminal:"
  od -c "$work/all" | head -20
  exit 1
fi
for shown in 'plays level \x1B[2J\x1B]0;XY\x07.map' 'run\x1B[31mred.gbv'; do
  if ! grep -qF "$shown" "$work/err"; then
    echo "the output does not show \"$shown\":"
    cat "$work/err"
    exit 1
  fi
done
echo "--validate shows the escapes of the replay's names: $(head -1 "$work/err")"
