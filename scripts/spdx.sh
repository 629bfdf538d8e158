#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Rollix developers
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Every source file of the tree names its licence in an SPDX header near its
# top: the code is GPL-3.0-or-later (LICENSES/ holds each licence named).
#   scripts/spdx.sh --check   lists the files without a header, or with a
#                             licence LICENSES/ does not hold (exit 1)
#   scripts/spdx.sh --fix     gives the files without one the code's header
# The content under content/ that is data (levels, texts, replays) has no
# comment syntax; dist/copyright names its licence instead.
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
if [ "$mode" != "--check" ] && [ "$mode" != "--fix" ]; then
  echo "usage: scripts/spdx.sh --check|--fix" >&2
  exit 2
fi

Owner="The Rollix developers"
License="GPL-3.0-or-later"

mapfile -t files < <(git ls-files --cached --others --exclude-standard \
  '*.cpp' '*.h' '*.sh' '*.lua' '*.cmake' '*CMakeLists.txt' '*.service.in' '.ci/run' | sort -u)

# The comment that starts a line in each kind of file.
comment_of() {
  case "$1" in
    *.cpp | *.h) echo "//" ;;
    *.lua) echo "--" ;;
    *) echo "#" ;;
  esac
}

# The licence a header names, looked for in the first lines (after a "#!" line).
license_of() {
  head -n 6 "$1" | sed -n 's/.*SPDX-License-Identifier: *\([^ ]*\).*/\1/p' | head -n 1
}

missing=()
unknown=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  id=$(license_of "$f")
  if [ -z "$id" ]; then
    missing+=("$f")
  elif [ ! -f "LICENSES/$id.txt" ]; then
    unknown+=("$f ($id)")
  fi
done

if [ "$mode" = "--check" ]; then
  status=0
  if [ ${#missing[@]} -gt 0 ]; then
    echo "rollix: these files have no SPDX licence header (scripts/spdx.sh --fix adds it):" >&2
    printf '  %s\n' "${missing[@]}" >&2
    status=1
  fi
  if [ ${#unknown[@]} -gt 0 ]; then
    echo "rollix: these files name a licence that LICENSES/ does not hold:" >&2
    printf '  %s\n' "${unknown[@]}" >&2
    status=1
  fi
  exit $status
fi

for f in "${missing[@]}"; do
  c=$(comment_of "$f")
  header="$c SPDX-FileCopyrightText: $Owner"$'\n'"$c SPDX-License-Identifier: $License"
  tmp=$(mktemp "$f.XXXXXX")
  if head -n 1 "$f" | grep -q '^#!'; then
    { head -n 1 "$f"; printf '%s\n' "$header"; tail -n +2 "$f"; } > "$tmp"
  else
    { printf '%s\n' "$header"; cat "$f"; } > "$tmp"
  fi
  chmod --reference="$f" "$tmp"
  mv "$tmp" "$f"
  echo "spdx: $f"
done
[ ${#unknown[@]} -eq 0 ] || { printf 'rollix: unknown licence in %s\n' "${unknown[@]}" >&2; exit 1; }
