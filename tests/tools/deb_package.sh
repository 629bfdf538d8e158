#!/usr/bin/env bash
# `cpack -G DEB` from the build: the package unpacks into the same tree as
# `cmake --install --prefix /usr`, its Depends name the package of every
# shared library the game links (as ldd finds them), and the game runs from
# the unpacked tree.
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ROLLIX_HOME="$work/home" ALSOFT_DRIVERS=null

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.txt" 2>&1 || {
  cat "$work/cpack.txt"; exit 1; }
deb=$(ls "$work"/package/*.deb)
mkdir "$work/unpacked"
dpkg-deb -x "$deb" "$work/unpacked"
cmake --install "$build" --prefix "$work/installed/usr" > /dev/null
(cd "$work/unpacked" && find . | sort) > "$work/deb-tree.txt"
(cd "$work/installed" && find . | sort) > "$work/install-tree.txt"
diff -u "$work/install-tree.txt" "$work/deb-tree.txt" || { echo "the package's tree is not the install's"; exit 1; }
cmp "$work/unpacked/usr/share/rollix/Rollix.msf" "$work/installed/usr/share/rollix/Rollix.msf"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
names=" $(echo "$depends" | sed 's/([^)]*)//g; s/[,|]/ /g') "
game="$work/unpacked/usr/bin/rollix"
# Each library the game links by name, where ldd finds it, and its package.
for lib in $(objdump -p "$game" | awk '$1 == "NEEDED" { print $2 }'); do
  path=$(ldd "$game" | awk -v l="$lib" '$1 == l { print $3 }')
  [ -n "$path" ] || { echo "ldd does not find $lib"; exit 1; }
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null) || {
    echo "no package holds $path"; exit 1; }
  owner=$(echo "$owner" | head -n 1)
  package=${owner%%:*}
  case "$names" in
    *" $package "*) ;;
    *) echo "Depends lacks $package (for $lib, $path)"; exit 1 ;;
  esac
done
case "$names" in *" fonts-dejavu-core "*) ;; *) echo "Depends lacks the start window's font"; exit 1 ;; esac

"$game" --version | grep -q '^rollix 1\.14$' || { echo "the unpacked game does not run"; exit 1; }
echo "$(basename "$deb") unpacks to the install's tree and runs"
