#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the fuzzers' seed corpus, BUILD/seed-corpus/<target>/ (BUILD defaults
# to build-fuzz): the shipped content sorted by the reader that takes it
# (levels, replays, figure, mesh and animation files, pictures, sounds, the
# texture and sound indexes, the language files), from the content staging
# folder of a normal build or else extracted from its archive, and the seeds
# rollix-fuzz-seeds writes with the game's own writers. Nothing here is kept
# in git; only the small hand-made seeds of fuzz/seeds are.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-fuzz}
OUT=$BUILD/seed-corpus
rm -rf "$OUT"
mkdir -p "$OUT"

content=""
for b in build-asan build-rel build; do
  if [ -d "$b/content-stage/Levels" ]; then content=$b/content-stage; break; fi
done
if [ -z "$content" ]; then
  for b in build-asan build-rel build; do
    if [ -f "$b/Rollix.msf" ] && [ -x "$b/tools/rollix-pack/rollix-pack" ]; then
      content=$(mktemp -d)
      trap 'rm -rf "$content"' EXIT
      "$b/tools/rollix-pack/rollix-pack" extract "$b/Rollix.msf" "$content" >/dev/null
      break
    fi
  done
fi

# put TARGET FILE…: copies each file under 256 KiB (levels: 1 MiB), named by
# a hash of its path, at most 48 per target (the smallest first).
put() {
  local target=$1
  shift
  local limit=262144
  [ "$target" = level ] && limit=1048576
  mkdir -p "$OUT/$target"
  local n=0
  while read -r size f; do
    [ "$size" -le "$limit" ] || continue
    cp "$f" "$OUT/$target/$(printf '%s' "$f" | md5sum | cut -c1-12)-$(basename "$f" | tr ' ' '_')"
    n=$((n + 1))
    [ $n -lt 48 ] || break
  done < <(for f in "$@"; do [ -f "$f" ] && echo "$(stat -c %s "$f") $f"; done | sort -n)
}

if [ -n "$content" ]; then
  shopt -s nullglob globstar nocaseglob
  put level "$content"/Levels/*.map
  put replay "$content"/Gbvs/*.gbv
  put records_upload "$content"/Gbvs/*.gbv
  put figure "$content"/Objects/Figures/*.gms
  put figure_group "$content"/Objects/**/*.gms
  put mesh_gms "$content"/Objects/**/*.gms
  put mesh_cache "$content"/Objects/**/*.cache
  put picture_png "$content"/**/*.png
  put picture_jpeg "$content"/**/*.jpg "$content"/**/*.jpeg
  put picture_bmp "$content"/**/*.bmp
  put picture_tga "$content"/**/*.tga
  put picture_psp "$content"/**/*.psp
  put ogg "$content"/**/*.ogg
  put texlib "$content"/**/*.TexLib
  put soundlib "$content"/**/*.SoundLib
  put language "$content"/Languages/*.txt
else
  echo "fuzz-corpus.sh: no built content found (build the game first); hand-made and written seeds only" >&2
fi

seeds=$BUILD/fuzz/rollix-fuzz-seeds
if [ -x "$seeds" ]; then
  ASAN_OPTIONS=detect_leaks=0 ALSOFT_DRIVERS=null "$seeds" "$OUT"
fi
find "$OUT" -mindepth 1 -maxdepth 1 -type d | sort | while read -r d; do
  echo "$(basename "$d"): $(find "$d" -type f | wc -l) seeds"
done
