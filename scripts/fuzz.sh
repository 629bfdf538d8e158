#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang (build-fuzz) and runs one or all.
#
#   scripts/fuzz.sh [TARGET|all] [SECONDS]     a campaign: SECONDS per target
#                                              (default 60), growing the
#                                              working corpus build-fuzz/corpus/TARGET
#   scripts/fuzz.sh --ci                       every target for 10 s on its seeds
#                                              only (what scripts/test.sh runs)
#   scripts/fuzz.sh --list                     the target names
#
# The seeds are fuzz/seeds/TARGET (hand-made, in git) and
# build-fuzz/seed-corpus/TARGET (made from the shipped content by
# scripts/fuzz-corpus.sh, run here when missing). An input that breaks a
# target is kept as tests/fuzz-regressions/TARGET/<name>, which the gcc test
# suite then reads (rollix_fuzz_regression_tests), and the run fails.
# FUZZ_JOBS sets the build's parallel jobs; FUZZ_NO_BUILD=1 skips the build.
# FUZZ_CPU=1 counts SECONDS as the fuzzer's own CPU time instead of the
# clock's, so that a campaign run beside other work gets its full share;
# each campaign run adds a line to build-fuzz/campaign.tsv.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}

ci=0
if [ "${1:-}" = "--ci" ]; then
  ci=1
  shift
fi
targets_of() {
  sed -n 's/^rollix_fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/Targets.cmake
  sed -n 's/^  rollix_fuzz_target(picture_\${lower} .*/PICTURES/p' fuzz/Targets.cmake |
    while read -r _; do for f in bmp jpeg png tga psp; do echo "picture_$f"; done; done
}
ALL=$(targets_of | sort)
if [ "${1:-}" = "--list" ]; then
  echo "$ALL"
  exit 0
fi
TARGET=${1:-all}
SECONDS_EACH=${2:-60}
[ $ci = 1 ] && SECONDS_EACH=${FUZZ_CI_SECONDS:-10}
if [ "$TARGET" = all ]; then
  TARGETS=$ALL
else
  echo "$ALL" | grep -qx "$TARGET" || { echo "fuzz.sh: no target $TARGET (scripts/fuzz.sh --list)" >&2; exit 2; }
  TARGETS=$TARGET
fi

if [ "${FUZZ_NO_BUILD:-0}" != 1 ]; then
  if [ ! -f "$BUILD/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DROLLIX_FUZZ=ON -DROLLIX_TESTS=OFF -DROLLIX_BENCH=OFF >/dev/null
  fi
  cmake --build "$BUILD" --target rollix-fuzz-seeds -- ${FUZZ_JOBS:+-j$FUZZ_JOBS} | grep -v '^ninja: no work' || true
  for t in $TARGETS; do
    cmake --build "$BUILD" --target "fuzz_$t" -- ${FUZZ_JOBS:+-j$FUZZ_JOBS} | grep -v '^ninja: no work' || true
    [ -x "$BUILD/fuzz/fuzz_$t" ] || { echo "fuzz.sh: fuzz_$t did not build" >&2; exit 1; }
  done
fi
[ -d "$BUILD/seed-corpus" ] || bash scripts/fuzz-corpus.sh "$BUILD"

failed=()
printf '%-16s %10s %8s %8s %12s  %s\n' target executions edges features corpus result
for t in $TARGETS; do
  exe=$BUILD/fuzz/fuzz_$t
  # Each run keeps its own log and artifacts: two runs of one target side by
  # side (one per core) must neither mix their figures nor clear each
  # other's crash files.
  artifacts=$BUILD/artifacts/$t/run-$$
  mkdir -p "$artifacts"
  find "$artifacts" -type f -delete
  if [ $ci = 1 ]; then
    # The seeds only, in a scratch corpus: a CI run changes nothing it keeps.
    corpus=$(mktemp -d)
  else
    corpus=$BUILD/corpus/$t
    mkdir -p "$corpus"
  fi
  seeds=()
  for d in "$ROOT/fuzz/seeds/$t" "$BUILD/seed-corpus/$t"; do
    if [ -d "$d" ] && [ -n "$(ls -A "$d")" ]; then seeds+=("$d"); fi
  done
  # A level file of the game runs to half a megabyte.
  max_len=262144
  [ "$t" = level ] && max_len=1048576
  dict=()
  [ -f "fuzz/dicts/$t.dict" ] && dict=(-dict="$ROOT/fuzz/dicts/$t.dict")
  log=$BUILD/logs/$t.$$.log
  mkdir -p "$(dirname "$log")"
  limit=$SECONDS_EACH
  [ "${FUZZ_CPU:-0}" = 1 ] && limit=$((SECONDS_EACH * 20))
  # The CI runs are the same walk every time: a red run is a fault, not luck.
  fixed=()
  [ $ci = 1 ] && fixed=(-seed=1)
  set +e
  (cd "$BUILD" && exec env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:allocator_may_return_null=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ALSOFT_DRIVERS=null \
    "$exe" -max_total_time="$limit" -timeout=25 -rss_limit_mb=2560 -max_len=$max_len \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "${fixed[@]}" "${dict[@]}" "$corpus" "${seeds[@]}" \
    >"$log" 2>&1) &
  pid=$!
  cpu=0
  if [ "${FUZZ_CPU:-0}" = 1 ]; then
    # utime + stime of the fuzzer, in clock ticks; stopped by SIGINT, on
    # which libFuzzer prints its final figures.
    tick=$(getconf CLK_TCK)
    while kill -0 $pid 2>/dev/null; do
      sleep 2
      stat=$(cat /proc/$pid/stat 2>/dev/null) || break
      set -- ${stat##*) }
      cpu=$(((${12} + ${13}) / tick))
      if [ $cpu -ge "$SECONDS_EACH" ]; then
        kill -INT $pid 2>/dev/null
        break
      fi
    done
  fi
  wait $pid
  rc=$?
  set -e
  # Slow inputs are reported, not faults: only crashes, leaks, timeouts and
  # running out of memory are.
  faults=$(find "$artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \))
  # An interrupted campaign run is a finished one.
  if [ "${FUZZ_CPU:-0}" = 1 ] && [ $rc -ne 0 ] && [ -z "$faults" ] && grep -q 'run interrupted' "$log"; then
    rc=0
  fi
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  corp=$(echo "$last" | sed -n 's/.*corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p')
  result=ok
  if [ $rc -ne 0 ]; then
    result="FAILED (see $log)"
    kept=$ROOT/tests/fuzz-regressions/$t
    mkdir -p "$kept"
    for f in $faults; do
      cp "$f" "$kept/"
      result="$result; kept $kept/$(basename "$f")"
    done
    failed+=("$t")
  fi
  printf '%-16s %10s %8s %8s %12s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
  if [ $ci = 0 ]; then
    [ "${FUZZ_CPU:-0}" = 1 ] || cpu=$SECONDS_EACH
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$(date -u +%FT%TZ)" "$t" "$cpu" "${execs:-?}" "${cov:-?}" \
      "${corp:-?}" "$result" >>"$BUILD/campaign.tsv"
  fi
  if [ $ci = 1 ]; then
    rm -rf "$corpus"
    [ $rc -eq 0 ] && rm -f "$log"
  fi
  rmdir "$artifacts" 2>/dev/null || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: faults found by ${failed[*]}" >&2
  exit 1
fi
