#!/bin/bash
# Whole-run speed of ostrel beside GNU cpio (odc, the same 5120-byte
# blocks) on the same trees in one run: create, extract and list for many
# small files and for large ones, and writing trees of hard-link pairs to
# show the link table stays linear. Each line gives the program's wall and
# CPU seconds and peak memory, measured on the program alone (the name list
# is made beforehand), and the ratio of the two programs' wall times.
#   bench/ostrel.sh [BUILD_DIR] [SMALL_FILES] [LARGE_MIB]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
SMALL=${2:-20000}
LARGE_MIB=${3:-1024}
OSTREL=$BUILD/bin/ostrel
[ -x "$OSTREL" ] || { echo "ostrel-bench: $OSTREL missing (build first)" >&2; exit 2; }
command -v cpio >/dev/null || { echo "ostrel-bench: cpio is not installed" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/ostrel-bench.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# measure LABEL STDIN_FILE DIR CMD... : runs CMD in DIR, prints the figures.
measure() {
    local label=$1 input=$2 dir=$3; shift 3
    (cd "$dir" && /usr/bin/time -f "%e %U %S %M" -o "$tmp/time" "$@" <"$input" >"$tmp/out" 2>"$tmp/err") ||
        { echo "ostrel-bench: $label failed:"; cat "$tmp/err"; exit 1; } >&2
    read -r wall user sys rss <"$tmp/time"
    printf '%-28s wall %7.2fs  cpu %7.2fs  peak %7d KiB\n' "$label" "$wall" \
        "$(echo "$user + $sys" | bc)" "$rss"
    echo "$wall" >"$tmp/last"
}

ratio() { echo "scale=2; $1 / $2" | bc; }

# pass NAME TREE: -p beside cpio -p into a fresh directory.
pass() {
    local name=$1 tree=$2
    (cd "$tree" && find . -depth -print >"$tmp/names")
    echo "== $name, pass-through"
    rm -rf "$tmp/p" && mkdir "$tmp/p"
    measure "ostrel pass" "$tmp/names" "$tree" "$OSTREL" -p "$tmp/p"
    local o; o=$(cat "$tmp/last")
    rm -rf "$tmp/p" && mkdir "$tmp/p"
    measure "cpio pass" "$tmp/names" "$tree" cpio -pdm --quiet "$tmp/p"
    echo "   pass: ostrel/cpio wall time $(ratio "$o" "$(cat "$tmp/last")")"
    rm -rf "$tmp/p"
}

# compare NAME TREE: create, list and extract with both programs.
compare() {
    local name=$1 tree=$2
    (cd "$tree" && find . -depth -print >"$tmp/names")
    echo "== $name"
    for prog in ostrel cpio; do
        if [ $prog = ostrel ]; then
            measure "$prog create" "$tmp/names" "$tree" "$OSTREL" -o "$tmp/arc.$prog"
        else
            measure "$prog create" "$tmp/names" "$tree" cpio -o --quiet -H odc -C 5120 -O "$tmp/arc.$prog"
        fi
        eval "${prog}_create=\$(cat $tmp/last)"
        if [ $prog = ostrel ]; then
            measure "$prog list" /dev/null "$tmp" "$OSTREL" -t "$tmp/arc.$prog"
        else
            measure "$prog list" /dev/null "$tmp" cpio -it --quiet -C 5120 -I "$tmp/arc.$prog"
        fi
        eval "${prog}_list=\$(cat $tmp/last)"
        rm -rf "$tmp/x" && mkdir "$tmp/x"
        if [ $prog = ostrel ]; then
            measure "$prog extract" /dev/null "$tmp/x" "$OSTREL" -i "$tmp/arc.$prog"
        else
            measure "$prog extract" /dev/null "$tmp/x" cpio -idm --quiet -C 5120 -I "$tmp/arc.$prog"
        fi
        eval "${prog}_extract=\$(cat $tmp/last)"
        rm -rf "$tmp/x" "$tmp/arc.$prog"
    done
    for step in create list extract; do
        local o c
        eval "o=\$ostrel_$step c=\$cpio_$step"
        if [ "$(echo "$c > 0" | bc)" = 1 ]; then
            echo "   $step: ostrel/cpio wall time $(ratio "$o" "$c")"
        fi
    done
}

mkdir "$tmp/small"
(cd "$tmp/small" && for ((d = 0; d < 100; d++)); do
    mkdir "d$d"
    for ((f = 0; f < SMALL / 100; f++)); do printf 'file %d %d\n' $d $f >"d$d/f$f"; done
done)
compare "$SMALL small files" "$tmp/small"
pass "$SMALL small files" "$tmp/small"
rm -rf "$tmp/small"

mkdir "$tmp/large"
for ((i = 0; i < 8; i++)); do
    head -c $((LARGE_MIB * 1048576 / 8)) /dev/urandom >"$tmp/large/big$i"
done
compare "$LARGE_MIB MiB in 8 large files" "$tmp/large"
pass "$LARGE_MIB MiB in 8 large files" "$tmp/large"
rm -rf "$tmp/large"

# -f: a producer busy compressing its members (-Z) writing into a consumer
# that is itself slow (gzip -9 through a command archive). With the writer
# child the run should take about the longer of the two, not their sum.
mkdir "$tmp/text"
for ((i = 0; i < 40; i++)); do seq $((i * 100000)) $((i * 100000 + 150000)) >"$tmp/text/file$i"; done
(cd "$tmp/text" && ls >"$tmp/names")
echo "== writer child overlap (40 files of 1 MiB, -Z, into gzip -9)"
measure "producer alone" "$tmp/names" "$tmp/text" "$OSTREL" -oZ -c 64 "$tmp/z.arc"
measure "consumer alone" "$tmp/z.arc" "$tmp" gzip -9 -c
measure "ostrel -oZ" "$tmp/names" "$tmp/text" "$OSTREL" -oZ -c 64 '!gzip -9 -c >/dev/null'
measure "ostrel -oZf" "$tmp/names" "$tmp/text" "$OSTREL" -oZf -c 64 '!gzip -9 -c >/dev/null'
rm -rf "$tmp/text" "$tmp/z.arc"

for pairs in 10000 100000; do
    mkdir "$tmp/links"
    (cd "$tmp/links" && for ((i = 0; i < pairs; i++)); do : >"a$i"; done &&
        for ((i = 0; i < pairs; i++)); do ln "a$i" "b$i"; done)
    compare "$pairs hard-link pairs" "$tmp/links"
    rm -rf "$tmp/links"
done
