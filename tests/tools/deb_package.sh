#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` from the build makes the game's package and the records
# service's, each with its debugging symbols apart.
#
# The game's package unpacks into the same tree as `cmake --install --prefix
# /usr`, with its program stripped, its manual page and changelog compressed,
# its copyright file, section games, the project as maintainer and its page
# as Homepage; its Depends name the package of every shared library the game
# links (as ldd finds them) and the GL libraries SDL opens at run time; and
# the game runs from the unpacked tree.
#
# The service's package holds the service, its archive, its unit (its own
# user, its state folder, its configuration, hardening), its configuration
# file marked as a conffile, its manual page (every option of --help) and the
# reverse proxy's configuration; the unpacked service starts with the
# packaged configuration (as the user nobody when run as root) on a fresh
# database and answers /health.
set -euo pipefail
build="$1"
work=$(mktemp -d)
service_pid=""
cleanup() {
  if [ -n "$service_pid" ]; then kill "$service_pid" 2>/dev/null || true; wait "$service_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null
fail() { echo "$*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.txt" 2>&1 || {
  cat "$work/cpack.txt"; exit 1; }
deb=$(ls "$work"/package/rollix_*_amd64.deb)
records=$(ls "$work"/package/rollix-records_*_amd64.deb)
for d in rollix-dbgsym rollix-records-dbgsym; do
  ls "$work"/package/${d}_*_amd64.ddeb > /dev/null 2>&1 || fail "no $d package: $(ls "$work/package")"
done

# --- the game
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
cmake --install "$build" --prefix "$work/installed/usr" > /dev/null
(cd "$work/unpacked" && find . | sort) > "$work/deb-tree.txt"
(cd "$work/installed" && find . | sort) > "$work/install-tree.txt"
diff -u "$work/install-tree.txt" "$work/deb-tree.txt" || fail "the package's tree is not the install's"
cmp "$work/unpacked/usr/share/rollix/Rollix.msf" "$work/installed/usr/share/rollix/Rollix.msf"

game="$work/unpacked/usr/games/rollix"
stripped() { ! readelf -S "$1" | grep -qE '\.(debug_info|symtab)\b'; }
stripped "$game" || fail "the game's program is not stripped"
for f in usr/share/man/man6/rollix.6.gz usr/share/doc/rollix/changelog.gz; do
  gzip -t "$work/unpacked/$f" || fail "$f is not compressed"
done
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$work/unpacked/usr/share/doc/rollix/copyright" || fail "no machine-readable copyright file"
field() { dpkg-deb -f "$1" "$2"; }
[ "$(field "$deb" Section)" = games ] || fail "section $(field "$deb" Section), not games"
case "$(field "$deb" Maintainer)" in
  *localhost* | "") fail "maintainer $(field "$deb" Maintainer)" ;;
esac
case "$(field "$deb" Homepage)" in https://*) ;; *) fail "no Homepage" ;; esac

depends=$(field "$deb" Depends)
echo "Depends: $depends"
names=" $(echo "$depends" | sed 's/([^)]*)//g; s/[,|]/ /g') "
# Each library the game links by name, where ldd finds it, and its package.
for lib in $(objdump -p "$game" | awk '$1 == "NEEDED" { print $2 }'); do
  path=$(ldd "$game" | awk -v l="$lib" '$1 == l { print $3 }')
  [ -n "$path" ] || fail "ldd does not find $lib"
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) || fail "no package holds $path"
  owner=$(echo "$owner" | head -n 1)
  package=${owner%%:*}
  case "$names" in
    *" $package "*) ;;
    *) fail "Depends lacks $package (for $lib, $path)" ;;
  esac
done
# What is opened at run time: the GL and GLX libraries through SDL, and the font.
for package in libgl1 libglx0 fonts-dejavu-core; do
  case "$names" in *" $package "*) ;; *) fail "Depends lacks $package" ;; esac
done

"$game" --version | grep -q '^rollix 1\.14$' || fail "the unpacked game does not run"

# --- the records service
root="$work/records"
mkdir "$root"
dpkg-deb -x "$records" "$root"
[ "$(field "$records" Section)" = web ] || fail "the service's section is $(field "$records" Section)"
case " $(field "$records" Depends) " in *adduser*) ;; *) fail "the service's package does not depend on adduser" ;; esac
dpkg-deb --ctrl-tarfile "$records" | tar -xO ./conffiles | grep -qx /etc/rollix-records/rollix-records.conf ||
  fail "the configuration is not a conffile"
for f in usr/bin/rollix-records usr/share/rollix-records/Rollix.msf lib/systemd/system/rollix-records.service \
         etc/rollix-records/rollix-records.conf usr/share/man/man8/rollix-records.8.gz \
         usr/share/doc/rollix-records/copyright usr/share/doc/rollix-records/changelog.gz \
         usr/share/doc/rollix-records/examples/nginx.conf; do
  [ -f "$root/$f" ] || fail "the service's package has no $f"
done
service="$root/usr/bin/rollix-records"
stripped "$service" || fail "the service's program is not stripped"
cmp "$root/usr/share/rollix-records/Rollix.msf" "$build/Rollix.msf"

unit="$root/lib/systemd/system/rollix-records.service"
for line in User=rollix-records StateDirectory=rollix-records NoNewPrivileges=yes ProtectSystem=strict \
            PrivateTmp=yes "ExecStart=/usr/bin/rollix-records --config /etc/rollix-records/rollix-records.conf"; do
  grep -qx "$line" "$unit" || fail "the unit lacks $line"
done
config="$root/etc/rollix-records/rollix-records.conf"
grep -qx 'db = /var/lib/rollix-records/records.sqlite' "$config" || fail "the configuration keeps no state there"
grep -qx 'archive = /usr/share/rollix-records/Rollix.msf' "$config" || fail "the configuration names no archive"

# The manual page holds every option of --help.
"$service" --help > "$work/service-help.txt" || fail "rollix-records --help fails"
zcat "$root/usr/share/man/man8/rollix-records.8.gz" > "$work/rollix-records.8"
grep -o '^  --[a-z-]*' "$work/service-help.txt" | sort -u | while read -r option; do
  pattern="\\fB$(printf '%s' "$option" | sed 's/-/\\-/g')\\fR"
  grep -qF -- "$pattern" "$work/rollix-records.8" || fail "the service's manual page lacks $option"
done
groff -man -Tutf8 -ww -z "$work/rollix-records.8" 2> "$work/groff.txt"
[ ! -s "$work/groff.txt" ] || { cat "$work/groff.txt"; fail "groff warns on the service's manual page"; }

# The packaged service with its packaged configuration, its database and
# archive (paths of the unpacked tree) and a free port given over it.
mkdir -m 777 "$work/state"
as_user=()
if [ "$(id -u)" -eq 0 ]; then as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
"${as_user[@]}" "$service" --config "$config" --db "$work/state/records.sqlite" --port 0 \
  --archive "$root/usr/share/rollix-records/Rollix.msf" > "$work/service-out.txt" 2> "$work/service-err.txt" &
service_pid=$!
port=""
for _ in $(seq 1 600); do
  port=$(sed -n 's|^rollix-records: serving http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/service-out.txt")
  [ -n "$port" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$work/service-out.txt" "$work/service-err.txt"; fail "the service ended"; }
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/service-err.txt"; fail "the service did not start"; }
exec 3<> "/dev/tcp/127.0.0.1/$port"
printf 'GET /health HTTP/1.1\r\nHost: records\r\nConnection: close\r\n\r\n' >&3
answer=$(timeout 20 cat <&3 | tr -d '\r')
exec 3<&-
echo "$answer" | head -n 1 | grep -q '^HTTP/1.1 200' || { echo "$answer"; fail "no health from the packaged service"; }
echo "$answer" | tail -n 1 | grep -qx ok || { echo "$answer"; fail "the health answer is not ok"; }
if [ "$(id -u)" -eq 0 ]; then
  [ "$(stat -c %U "$work/state/records.sqlite")" = nobody ] || fail "the database was not made by the service's user"
fi
kill "$service_pid"
wait "$service_pid" || fail "the service did not stop cleanly on SIGTERM"
service_pid=""
grep -q '^rollix-records: stopped' "$work/service-out.txt" || fail "the service did not say it stopped"
echo "$(basename "$deb") unpacks to the install's tree and runs; $(basename "$records") answers /health"
