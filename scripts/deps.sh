#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages Rollix needs, when missing:
#   scripts/deps.sh          what building the game, its data and its records
#                            service needs, and playing it (the play command)
#   scripts/deps.sh --test   that, and what the tests add (the test command):
#                            clang and its fuzzing runtime, clang-format, GoogleTest
#                            and Google Benchmark, a PostgreSQL server, Chromium,
#                            wrk, the Ogg Vorbis reference tools, the validators
#                            and the Debian packaging tools
# Runs as root (or through sudo). Safe to run again: it installs only what is absent.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git
  # platform: window, GL context, input, joystick
  libsdl2-dev libgl-dev libgl1-mesa-dri libglu1-mesa-dev
  # audio
  libopenal-dev libogg-dev libvorbis-dev
  # pictures and compression
  libpng-dev libjpeg-dev zlib1g-dev
  # web records, settings, front-end windows, JSON for tools
  libcurl4-openssl-dev libsimpleini-dev libimgui-dev nlohmann-json3-dev
  # the records service: HTTP and its SQLite and PostgreSQL storage (cpp-httplib's
  # flags ask for OpenSSL; libpqxx is the client library, not the server)
  libcpp-httplib-dev libsqlite3-dev libssl-dev libpqxx-dev
  # content tools: glyph rendering, fonts
  libfreetype-dev fonts-dejavu-core
  # the play command's run on a machine without a display
  xvfb xauth
)

TEST_PACKAGES=(
  # an unformatted file fails the tests
  clang-format
  # the fuzz targets: clang with its libFuzzer and sanitizer runtimes
  clang libclang-rt-dev
  # the reference Ogg Vorbis encoder and decoder the decoder tests compare with
  vorbis-tools
  # the PostgreSQL server the service tests start, and the load tool of its benchmark
  postgresql wrk
  # the records pages' tests render them in a headless browser
  chromium
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the install's launcher and metadata validators, and the Debian packages
  # (dpkg-shlibdeps, and `file`, which CPack asks what is a program)
  desktop-file-utils appstream dpkg-dev file
  # the manual pages are rendered to check them
  groff-base
  # the window's class and icon as the desktop sees them
  x11-utils
)

case "${1:-}" in
  "") ;;
  --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  *) echo "usage: scripts/deps.sh [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "rollix: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
