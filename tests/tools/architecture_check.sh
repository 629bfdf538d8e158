#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The include check on a small tree of two libraries: it names every include
# that reaches up (from a source, from an interface header, through a nested
# folder) or that it could not follow, and nothing else. Then the configure
# check on a project of three libraries: it names the folder two libraries
# share and each library built from two folders.
#
#   architecture_check.sh SOURCE_DIR
set -uo pipefail
root="$1"
fixture="$root/tests/tools/data/architecture"
out="$(cmake -DROLLIX_SOURCE_DIR="$fixture" -DROLLIX_DATA="$fixture/data.cmake" \
  -P "$root/cmake/ArchitectureIncludes.cmake" 2>&1)"
rc=$?
fail=0
if [ $rc -eq 0 ]; then
  echo "the check passed a tree whose includes reach up"
  fail=1
fi
expect=(
  'src/low/Paths.cpp (rollix_low): #include "../high/High.h": a game header is named from src/, never with ../'
  'src/low/Paths.cpp (rollix_low): #include <low/Low.h>: a game header goes in quotes, "low/Low.h"'
  'src/low/Paths.cpp (rollix_low): "# include "low/Low.h"": write an include as #include "folder/Name.h"'
  'src/low/Paths.cpp (rollix_low) includes high/deep/Deep.h of rollix_high, which sits above it'
  'src/low/Iface.h (rollix_low) includes high/High.h of rollix_high, which sits above it'
)
for line in "${expect[@]}"; do
  grep -qF -- "$line" <<<"$out" || { echo "not reported: $line"; fail=1; }
done
# Includes that follow the order are not named.
for ok in 'src/low/Low.cpp' 'src/high/' 'FT_FREETYPE_H' 'low/Iface.h"'; do
  if grep -qF -- "$ok" <<<"$out"; then
    echo "reported although it keeps the order: $ok"
    fail=1
  fi
done
[ $fail -eq 0 ] || { echo "$out"; exit 1; }
echo "the include check names the five faults of the fixture"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="$(cmake -S "$root/tests/tools/data/architecture-folders" -B "$work" -DROLLIX_CMAKE_DIR="$root/cmake" 2>&1)"
rc=$?
if [ $rc -eq 0 ]; then
  echo "the configure check passed libraries that share or split folders"
  fail=1
fi
for line in 'low/ holds two libraries, rollix_low and rollix_mid' \
  'rollix_mid builds sources of two folders, low/ and mid/' \
  'rollix_high builds sources of two folders, high/one/ and high/two/'; do
  grep -qF -- "$line" <<<"$out" || { echo "not reported: $line"; fail=1; }
done
if grep -q 'rollix_low builds' <<<"$out"; then
  echo "reported rollix_low, which builds from its one folder"
  fail=1
fi
[ $fail -eq 0 ] || { echo "$out"; exit 1; }
echo "the configure check names the fixture's shared and split folders"
