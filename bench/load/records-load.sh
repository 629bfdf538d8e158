#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The records service under load on loopback, with wrk: the submission
# endpoint and the ladder page, against a SQLite file and against a
# PostgreSQL server started here in a temporary folder (on its Unix socket).
# Each run is bounded in time; the figures are requests per second and the
# 99th percentile of latency, with the errors wrk counted.
# usage: bench/load/records-load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-10}
connections=${3:-32}
service=$build/rollix-records
[ -x "$service" ] || { echo "no $service: build the project first"; exit 1; }
command -v wrk >/dev/null || { echo "wrk is not installed (scripts/deps.sh --test installs it)"; exit 1; }
work=$(mktemp -d /tmp/rollix-load.XXXXXX)
chmod 755 "$work"
pids=()
pgbin=
pguser=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if [ -n "$pgbin" ] && [ -d "$work/pg" ]; then
    "${pguser[@]}" "$pgbin/pg_ctl" -D "$work/pg" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the service on a free port against the database; sets port.
start_service() {
  local db=$1 log=$work/service-$RANDOM.out
  "$service" --db "$db" --port 0 --rate 0 --quiet --workers 0 >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    port=$(sed -n 's|.*http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$log")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the service did not start:"; cat "$log"; exit 1
}

# One wrk run: its requests per second, p99 latency and errors on one line.
load() {
  local what=$1 url=$2; shift 2
  local out
  out=$(wrk -t2 -c"$connections" -d"${seconds}s" --latency "$@" "$url")
  local rps p99 errors bad
  rps=$(awk '/^Requests\/sec:/ {print $2}' <<<"$out")
  p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
  errors=$(awk '/Socket errors:/ {print $0}' <<<"$out")
  bad=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' <<<"$out")
  printf '%-34s %10s req/s   p99 %8s   non-2xx %s %s\n' "$what" "$rps" "$p99" "${bad:-0}" "${errors:+($errors)}"
}

run_set() {
  local name=$1 db=$2
  start_service "$db"
  # A ladder with rows to show.
  wrk -t1 -c4 -d2s -s "$here/submit.lua" "http://127.0.0.1:$port/" >/dev/null
  load "$name submit.asp (POST)" "http://127.0.0.1:$port/" -s "$here/submit.lua"
  load "$name ladder page (GET /)" "http://127.0.0.1:$port/"
  # A database seconds old has had no autovacuum yet: the bests' tables hold
  # every replaced version and the planner has no statistics. Once more as
  # autovacuum leaves it within a minute of such a load.
  if [ "$name" = PostgreSQL ]; then
    (cd / && "${pguser[@]}" "$pgbin/psql" -q -h "$work" -U rollix postgres -c "VACUUM ANALYZE" >/dev/null)
    load "$name ladder, vacuumed" "http://127.0.0.1:$port/"
  fi
  kill "${pids[-1]}"; wait "${pids[-1]}" 2>/dev/null || true
}

run_set "SQLite" "$work/records.sqlite"

for dir in /usr/lib/postgresql/*/bin; do
  [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && pgbin=$dir
done
if [ -z "$pgbin" ]; then
  echo "PostgreSQL: skipped, its initdb and pg_ctl are not installed (scripts/deps.sh --test installs them)"
  exit 0
fi
# The server refuses to run as root: then it runs as nobody, owning its folder.
if [ "$(id -u)" -eq 0 ]; then
  pguser=(runuser -u nobody --)
  chown nobody "$work"
fi
(cd / && "${pguser[@]}" "$pgbin/initdb" -D "$work/pg" -U rollix -A trust -E UTF8 --locale=C >"$work/initdb.log" 2>&1)
(cd / && "${pguser[@]}" "$pgbin/pg_ctl" -D "$work/pg" -l "$work/pg.log" -w \
  -o "-k $work -c listen_addresses='' -c max_connections=100" start >/dev/null)
run_set "PostgreSQL" "postgresql://rollix@/postgres?host=$work&port=5432"
