#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Rollix (optimised, with its data) and starts it. Installs the Debian
# packages it needs first. Extra arguments go to the game.
#
# With no display (no DISPLAY or WAYLAND_DISPLAY) the game runs under Xvfb
# for ten seconds of scripted play (rolling right with turbo), saves a
# screenshot every two seconds into a folder it names, and prints the frame
# statistics. ROLLIX_SHOTS chooses that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DROLLIX_BENCH=OFF -DROLLIX_TESTS=OFF
cmake --build build
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  shots="${ROLLIX_SHOTS:-$PWD/shots/$(date +%Y%m%d-%H%M%S)}"
  echo "rollix: no display here; playing ten seconds under Xvfb (rolling right with turbo)."
  echo "rollix: a screenshot every two seconds goes to $shots"
  # No sound card either: OpenAL's null device lets the game play on silently.
  export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
  # Straight into the main level: a first start would otherwise stop at the
  # game menu after the logo and ask for a player's name.
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./build/rollix --size 1024x768 --level Zestars \
    --input scripts/roll-right.txt --run-for 10 --shots "$shots" "$@"
fi
exec ./build/rollix "$@"
