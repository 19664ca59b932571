#!/bin/bash
# Per-update cost of valo against xterm on the same private X server.
#
# rondel-sim is given its whole script of commands ahead (N times: scroll
# the VGA text up a line, write a new bottom line, post an update that makes
# the session wait until valo releases it), so no driver round trip lies on
# the critical path; the clock stops when the last release is answered.
# xterm shows the same N lines through cat, once with +j (every line drawn)
# and once with jump scroll. xterm has no per-line handshake: nothing waits
# for it to draw a line before the next is written, where every valo update
# ends in a release the session waits for.
#
# Prints wall time per update (per line for xterm) and the CPU time of each
# process taking part: valo, the simulator and Xvfb; xterm and Xvfb.
#   bench/valo-scroll.sh [BUILD_DIR] [N]
set -euo pipefail
TOP=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$TOP/build}" && pwd)
N=${2:-10000}
BIN=$BUILD/bin
for f in "$BIN/valo" "$BIN/rondel-sim" "$BUILD/share/fonts/valo/fonts.dir" "$BUILD/valo-mounts.txt"; do
    [ -e "$f" ] || { echo "valo-scroll: $f missing (build first)" >&2; exit 2; }
done
command -v xterm >/dev/null || { echo "valo-scroll: xterm is not installed" >&2; exit 2; }

tmp=$(mktemp -d "${TMPDIR:-/tmp}/valo-scroll.XXXXXX")
xvfb_pid="" sim_pid=""
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$tmp"
}
trap cleanup EXIT

Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 \
    -fp "$BUILD/share/fonts/valo,/usr/share/fonts/X11/misc,built-ins" 5>"$tmp/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$tmp/display")"

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system ticks
now() { date +%s.%N; }
secs() { echo "scale=6; $1" | bc -l; }

# valo: the simulator with valo's data files at their fixed paths.
binds=()
while read -r src dst; do [ -n "$src" ] && binds+=(--bind "$src" "$dst"); done <"$BUILD/valo-mounts.txt"
mkfifo "$tmp/in"
LANG=En XFILESEARCHPATH="$BUILD/share/app-defaults/%N" \
    "$TOP/testing/nsrun/nsrun" "${binds[@]}" -- "$BIN/rondel-sim" --adapter vga \
    <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
sim_pid=$!
exec 3>"$tmp/in"
lines() { wc -l <"$tmp/out"; }
wait_lines() {  # COUNT: until the simulator has answered that many commands
    while [ "$(lines)" -lt "$1" ]; do
        kill -0 "$sim_pid" 2>/dev/null || { echo "valo-scroll: simulator ended" >&2; cat "$tmp/err" >&2; exit 1; }
        sleep 0.01
    done
}
printf 'wait-ready 20\ncursor 24 0\nupdate wait\n' >&3
wait_lines 3
[ "$(sed -n 3p "$tmp/out")" = "ok released" ] || { echo "valo-scroll: valo did not start" >&2; cat "$tmp/out" "$tmp/err" >&2; exit 1; }
valo_pid=$(cat "/proc/$sim_pid/task/$sim_pid/children" | awk '{print $1}')
for ((i = 1; i <= N; i++)); do
    printf 'scroll 1\ntext 24 0 07 line %d of the scroll benchmark\nupdate wait\n' "$i"
done >"$tmp/script"
v0=$(cpu "$valo_pid") s0=$(cpu "$sim_pid") x0=$(cpu "$xvfb_pid") t0=$(now)
cat "$tmp/script" >&3 &
wait_lines $((3 + 3 * N))
t1=$(now) v1=$(cpu "$valo_pid") s1=$(cpu "$sim_pid") x1=$(cpu "$xvfb_pid")
released=$(tail -n +4 "$tmp/out" | grep -c '^ok released$' || true)
echo screen >&3
wait_lines $((4 + 3 * N))
last=$(tail -1 "$tmp/out" | tr '|' '\n' | sed -n 25p)
echo quit >&3
exec 3>&-
wait "$sim_pid" 2>/dev/null || true
sim_pid=""

# xterm: the same lines; its start-up and exit alone are timed and taken off.
for ((i = 1; i <= N; i++)); do echo "line $i of the scroll benchmark"; done >"$tmp/lines"
xt() {  # prints "wall cpu" of one xterm run and the server's CPU ticks
    local a b xa xb
    xa=$(cpu "$xvfb_pid") a=$(now)
    TIMEFORMAT='%U %S'
    local t
    t=$( { time xterm -geometry 80x25 -fn 6x13 "$@" >/dev/null 2>&1; } 2>&1 )
    b=$(now) xb=$(cpu "$xvfb_pid")
    echo "$(secs "$b - $a") $(echo "$t" | awk '{print $1 + $2}') $((xb - xa))"
}
# The quickest of three start-ups: it is noise beside the runs.
read -r st_w st_c st_x < <(xt -e true)
for _ in 1 2; do
    read -r w c x < <(xt -e true)
    if [ "$(echo "$w < $st_w" | bc -l)" = 1 ]; then st_w=$w st_c=$c st_x=$x; fi
done
read -r nj_w nj_c nj_x < <(xt +j -e cat "$tmp/lines")
read -r j_w j_c j_x < <(xt -j -e cat "$tmp/lines")

us() { secs "($1) * 1000000 / $N"; }
tick_us() { secs "($1) * 1000000 / $hz / $N"; }
valo_wall=$(secs "$t1 - $t0")
printf 'updates / lines:        %d (all released: %s; last line: %s)\n' "$N" "$released" "$last"
printf '%-24s %10s %12s %12s %12s\n' "per update or line (us)" wall "own CPU" "simulator" Xvfb
printf '%-24s %10.1f %12.1f %12.1f %12.1f\n' valo "$(us "$valo_wall")" "$(tick_us $((v1 - v0)))" \
    "$(tick_us $((s1 - s0)))" "$(tick_us $((x1 - x0)))"
printf '%-24s %10.1f %12.1f %12s %12.1f\n' "xterm +j" "$(us "$nj_w - $st_w")" \
    "$(us "$nj_c - $st_c")" - "$(tick_us $((nj_x - st_x)))"
printf '%-24s %10.1f %12.1f %12s %12.1f\n' "xterm (jump scroll)" "$(us "$j_w - $st_w")" \
    "$(us "$j_c - $st_c")" - "$(tick_us $((j_x - st_x)))"
printf 'valo / xterm +j, wall:  %.2f\n' "$(secs "$valo_wall / ($nj_w - $st_w)")"
printf 'valo / xterm +j, own CPU: %.2f\n' "$(secs "($((v1 - v0)) / $hz) / ($nj_c - $st_c)")"
echo "xterm has no per-line handshake: nothing waits for it to draw a line."
