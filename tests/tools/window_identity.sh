#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The game's window as the desktop sees it (under Xvfb): the class the
# launcher's StartupWMClass names, and an icon of its own.
set -euo pipefail
rollix="$1"
desktop="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null
cat > "$work/look.sh" <<'INNER'
"$1" --level Zestars --size 640x480 --no-vsync --run-for 6 > "$2/out.txt" 2>&1 &
game=$!
for _ in $(seq 1 50); do
  id=$(xwininfo -root -tree | awk '/"Rollix/ { print $1; exit }')
  [ -n "$id" ] && break
  sleep 0.2
done
[ -n "$id" ] && xprop -id "$id" WM_CLASS _NET_WM_ICON | head -c 400 > "$2/props.txt"
wait "$game"
INNER
xvfb-run -a -s "-screen 0 800x600x24" bash "$work/look.sh" "$rollix" "$work" || { cat "$work/out.txt"; exit 1; }
class=$(sed -n 's/^StartupWMClass=//p' "$desktop")
grep -q "^WM_CLASS(STRING) = \"$class\", \"$class\"" "$work/props.txt" || {
  echo "the window's class is not the launcher's $class:"; cat "$work/props.txt"; exit 1; }
grep -q "Icon (64 x 64)" "$work/props.txt" || { echo "the window has no icon:"; cat "$work/props.txt"; exit 1; }
echo "window class $class with its 64 x 64 icon"
