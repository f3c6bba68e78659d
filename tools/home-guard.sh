#!/usr/bin/env bash
# Records every path under $HOME with its type, size and modification time,
# and later names what appeared, changed or went there since:
#   tools/home-guard.sh snapshot FILE
#   tools/home-guard.sh check FILE      (fails when the home is not as it was)
# The checkout is left out when it lies under $HOME: the builds go there.
set -euo pipefail

if [[ $# -ne 2 || ($1 != snapshot && $1 != check) ]]; then
  echo "usage: $0 snapshot|check FILE" >&2
  exit 2
fi
checkout=$(cd "$(dirname "$0")/.." && pwd -P)
home=$(cd "${HOME:?HOME is not set}" && pwd -P)

# One line a path: the path, a tab, then type, size and time.
list() {
  find "$home" -path "$checkout" -prune -o -printf '%p\t%y %s %T@\n' || true
}

if [[ $1 == snapshot ]]; then
  list >"$2"
  exit 0
fi

now=$(mktemp)
trap 'rm -f "$now"' EXIT
list >"$now"
cmp -s "$2" "$now" && exit 0
echo "The run left $home not as it found it:" >&2
awk -F'\t' 'NR == FNR { before[$1] = $2; next }
  !($1 in before) { print "  appeared: " $1 " (" $2 ")"; next }
  before[$1] != $2 { print "  changed:  " $1 " (" before[$1] " -> " $2 ")" }
  { delete before[$1] }
  END { for (path in before) print "  went:     " path }' "$2" "$now" >&2
exit 1
