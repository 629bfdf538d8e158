#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` into a staging folder gives the desktop's tree, and the
# installed game finds its data by itself: beside it in ../share/rollix,
# and, moved elsewhere, through $XDG_DATA_DIRS. Without either it says where
# it looked. The manual page lists every option --help lists.
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null
stage="$work/stage/usr"
cmake --install "$build" --prefix "$stage" > "$work/install.txt" || { cat "$work/install.txt"; exit 1; }

for f in games/rollix share/rollix/Rollix.msf share/applications/io.github.rollix.rollix.desktop \
         share/metainfo/io.github.rollix.rollix.metainfo.xml share/man/man6/rollix.6.gz \
         share/doc/rollix/copyright share/doc/rollix/changelog.gz; do
  [ -f "$stage/$f" ] || { echo "the install has no $f"; (cd "$stage" && find . -type f); exit 1; }
done
for n in 16 24 32 48 64 128 256 512; do
  icon="$stage/share/icons/hicolor/${n}x${n}/apps/rollix.png"
  [ -f "$icon" ] || { echo "no ${n}x${n} icon"; exit 1; }
  # A PNG of that size: IHDR's width and height are big-endian after the signature.
  [ "$(od -An -tu4 --endian=big -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" = "$n $n" ] || {
    echo "$icon is not ${n}x${n}"; exit 1; }
done
# The records service is a separate component, not part of the game's install.
[ ! -e "$stage/bin/rollix-records" ] || { echo "the records service was installed with the game"; exit 1; }

play() { "$@" --headless --level Zestars --ticks 50 2> "$work/err.txt"; }
expect_found() {
  grep -q "data folder: $1" "$work/err.txt" || { echo "data not taken from $1:"; cat "$work/err.txt"; exit 1; }
  grep -q '^end tick 50 ' "$work/out.txt" || { echo "the installed game did not run:"; cat "$work/out.txt" "$work/err.txt"; exit 1; }
}

# Beside the program.
env -u XDG_DATA_DIRS "$stage/games/rollix" --headless --level Zestars --ticks 50 > "$work/out.txt" 2> "$work/err.txt" || true
expect_found "$stage/share/rollix/"

# Moved away from its data: found through XDG_DATA_DIRS (an entry without it first).
mkdir -p "$work/elsewhere/bin"
cp "$stage/games/rollix" "$work/elsewhere/bin/"
XDG_DATA_DIRS="$work/nothing-here:$stage/share" "$work/elsewhere/bin/rollix" --headless --level Zestars --ticks 50 \
  > "$work/out.txt" 2> "$work/err.txt" || true
expect_found "$stage/share/rollix/"

# Nowhere: the game fails and names the folder it ends with, its own.
if XDG_DATA_DIRS="$work/nothing-here" "$work/elsewhere/bin/rollix" --headless --level Zestars --ticks 50 \
  > "$work/out.txt" 2> "$work/err.txt"; then
  echo "the game ran without its data"; exit 1
fi
grep -q "data folder: $work/elsewhere/bin/" "$work/err.txt" || { cat "$work/err.txt"; exit 1; }

# The manual page holds every option of --help.
zcat "$stage/share/man/man6/rollix.6.gz" > "$work/rollix.6"
"$stage/games/rollix" --help | grep -o '^  --[a-z-]*' | while read -r option; do
  pattern="\\fB$(printf '%s' "$option" | sed 's/-/\\-/g')\\fR"
  grep -qF -- "$pattern" "$work/rollix.6" || {
    echo "the manual page lacks $option"; exit 1; }
done
# It renders: no request is left in the text (a ".I" that does not start a
# line prints as it is), and FILES names every place the data is looked for.
groff -man -Tutf8 -P-cbou "$work/rollix.6" > "$work/page.txt" 2> "$work/groff.txt"
[ ! -s "$work/groff.txt" ] || { echo "groff warns on the manual page:"; cat "$work/groff.txt"; exit 1; }
if grep -nE '(^|[[:space:]])\.(I|B|IR|BR|TP|PP|SH)([[:space:]]|$)' "$work/page.txt"; then
  echo "the manual page shows roff requests as text"; exit 1
fi
sed -n '/^FILES/,/^ENVIRONMENT/p' "$work/page.txt" | tr -s ' \n' ' ' > "$work/files.txt"
for wanted in "program's folder, then in ../share/rollix beside it" "rollix under each folder of XDG_DATA_DIRS" \
              RollixSettings.ini MubDat.ini; do
  grep -qF "$wanted" "$work/files.txt" || { echo "FILES lacks: $wanted"; cat "$work/files.txt"; exit 1; }
done
echo "installed into $stage and ran from there"
