#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Rollix with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# the whole test suite. Installs the Debian packages it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --test
# An unformatted file fails the run before anything is built.
bash scripts/format.sh --check
# So does a source file without its SPDX licence header.
bash scripts/spdx.sh --check
cmake -S . -B build-asan -G Ninja -DROLLIX_SANITIZE=ON -DROLLIX_BENCH=ON
cmake --build build-asan
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
(cd build-asan && ctest --output-on-failure -j2 "$@")
# Every reader's fuzz target for a short fixed time on its seeds (clang,
# build-fuzz); a fault found fails the run and is kept under
# tests/fuzz-regressions. ROLLIX_FUZZ_CI=0 leaves it out; a run of chosen
# tests (arguments to ctest) leaves it out too.
if [ "${ROLLIX_FUZZ_CI:-1}" = 1 ] && [ $# -eq 0 ]; then
  bash scripts/fuzz.sh --ci
fi
