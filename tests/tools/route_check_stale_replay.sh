#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The route check of a level whose shipped replay was recorded on an older
# version of the level (here: Tutorial 01's replay from before the level was
# reworked, as after any change to a level before its replay is recorded
# again) still plays the route and tells how it went, instead of stopping
# without a word.
#   route_check_stale_replay.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src="$1" build="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/scripts" "$work/content/replays" "$work/content/static/Gbvs"
cp "$src/scripts/route-check.sh" "$work/scripts/"
cp "$src/content/catalogue.json" "$work/content/"
cp "$src/content/replays/Tutorial 01.txt" "$work/content/replays/"
cp "$src/tests/tools/data/route-check/stale.gbv" "$work/content/static/Gbvs/Tutorial 01.gbv"
bash "$work/scripts/route-check.sh" --runs 1 --build "$build" "Tutorial 01"
