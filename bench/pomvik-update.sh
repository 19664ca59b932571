#!/bin/bash
# pomvik beside ar on the same 1,000 small files: adding them all to a new
# library in one run (pomvik -u, ar rc) and listing the result (pomvik -t,
# ar t). Each line gives the run's wall, user and system time, best of 5.
#   bench/pomvik-update.sh [BUILD_DIR] [FILES]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
N=${2:-1000}
POMVIK=$BUILD/bin/pomvik
[ -x "$POMVIK" ] || { echo "pomvik-update: $POMVIK missing (build first)" >&2; exit 2; }
command -v ar > /dev/null || { echo "pomvik-update: ar is not installed" >&2; exit 2; }

tmp=$(mktemp -d /tmp/pomvik-update.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
for i in $(seq -w 1 "$N"); do
    head -c $((100 + 10#$i % 400)) /dev/urandom > "f$i.dat"
done
files=(f*.dat)

TIMEFORMAT='%R %U %S'
# best CMD...: the fastest of five runs by wall time, as "wall user system".
best() {
    local b="" t
    for _ in 1 2 3 4 5; do
        rm -f lib.plb lib.a
        [ "$1" = list ] && { "$POMVIK" -u lib.plb "${files[@]}"; ar rc lib.a "${files[@]}"; }
        t=$( { time "${@:2}" > /dev/null 2>&1; } 2>&1 )
        if [ -z "$b" ] || awk "BEGIN { exit !(${t%% *} < ${b%% *}) }"; then b=$t; fi
    done
    echo "$b"
}
row() { read -r w u s <<< "$2"; printf '%-16s %8.4f %8.4f %8.4f\n' "$1" "$w" "$u" "$s"; }

printf '%d files, %d bytes in all\n' "$N" "$(cat "${files[@]}" | wc -c)"
printf '%-16s %8s %8s %8s\n' "" wall user system
row "pomvik -u" "$(best add "$POMVIK" -u lib.plb "${files[@]}")"
row "ar rc" "$(best add ar rc lib.a "${files[@]}")"
row "pomvik -t" "$(best list "$POMVIK" -t lib.plb)"
row "ar t" "$(best list ar t lib.a)"
