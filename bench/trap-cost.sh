#!/bin/bash
# What counting costs the X server: x11perf's -noop and -getimage10 rates on
# a private Xvfb with no trapd, with trapd idle, and with a tallyrin counting
# every request, with the CPU seconds Xvfb and trapd spent in each run.
#   bench/trap-cost.sh [BUILD_DIR]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
BIN=$BUILD/bin
for f in trapd tallyrin; do
    [ -x "$BIN/$f" ] || { echo "trap-cost: $BIN/$f missing (build first)" >&2; exit 2; }
done
command -v x11perf >/dev/null || { echo "trap-cost: x11perf is not installed" >&2; exit 2; }

tmp=$(mktemp -d /tmp/trap-cost.XXXXXX)
export XDG_RUNTIME_DIR=$tmp
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$tmp/display" 2>/dev/null &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$tmp/display")"

# CPU seconds (user + system) a process has used so far.
cpu() {
    [ -r "/proc/$1/stat" ] || { echo 0; return; }
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.2f", ($14 + $15) / hz }' "/proc/$1/stat"
}

run() {
    local label=$1 trapd=${2:-}
    local x0 t0 x1 t1
    x0=$(cpu "$xvfb"); t0=$( [ -n "$trapd" ] && cpu "$trapd" || echo 0)
    for test in -noop -getimage10; do
        rate=$(x11perf -repeat 3 -time 2 "$test" 2>/dev/null | awk '/reps @/ { r = $0 } END { print r }' |
               sed 's/.*(\(.*\)\/sec.*/\1/')
        printf "%-24s %-12s %14s /sec\n" "$label" "$test" "$rate"
    done
    x1=$(cpu "$xvfb"); t1=$( [ -n "$trapd" ] && cpu "$trapd" || echo 0)
    printf "%-24s cpu: Xvfb %.2f s, trapd %.2f s\n" "$label" \
        "$(echo "$x1 - $x0" | bc)" "$(echo "$t1 - $t0" | bc)"
}

run "no trapd"
"$BIN/trapd" &
trapd=$!
pids+=("$trapd")
for _ in $(seq 100); do [ -S "$tmp/trapd/${DISPLAY#:}" ] && break; sleep 0.05; done
run "trapd idle" "$trapd"
mkfifo "$tmp/in"
"$BIN/tallyrin" <"$tmp/in" >/dev/null 2>&1 &
pids+=("$!")
exec 6>"$tmp/in"
sleep 0.5
run "tallyrin counting" "$trapd"
exec 6>&-
