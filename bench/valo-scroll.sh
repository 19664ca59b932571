#!/bin/bash
# Whole-run scrolling speed of valo against xterm on the same private X
# server: rondel-sim pushes N one-line scrolls of new text into a VGA text
# screen, each waiting until valo has read the record and released the
# session; xterm shows the same N lines. Prints both times and their ratio.
#   bench/valo-scroll.sh [BUILD_DIR] [N]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
N=${2:-10000}
BIN=$BUILD/bin
for f in "$BIN/valo" "$BIN/rondel-sim" "$BUILD/share/fonts/valo/fonts.dir"; do
    [ -e "$f" ] || { echo "valo-scroll: $f missing (build first)" >&2; exit 2; }
done
command -v xterm >/dev/null || { echo "valo-scroll: xterm is not installed" >&2; exit 2; }

tmp=$(mktemp -d /tmp/valo-scroll.XXXXXX)
xvfb_pid=""
cleanup() {
    [ -n "${SIM_PID:-}" ] && kill "$SIM_PID" 2>/dev/null || true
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

now() { date +%s.%N; }

# valo
coproc SIM { LANG=En ZEBPATH="$BUILD/data/rondel/zeb" \
    XFILESEARCHPATH="$BUILD/share/app-defaults/%N" "$BIN/rondel-sim" --adapter vga 2>/dev/null; }
ask() {
    echo "$1" >&"${SIM[1]}"
    IFS= read -r -t 10 reply <&"${SIM[0]}" || { echo "valo-scroll: no answer to '$1'" >&2; exit 1; }
}
ask "wait-ready 10"
[ "$reply" = "ok ready" ] || { echo "valo-scroll: valo did not start: $reply" >&2; exit 1; }
ask "cursor 24 0"
ask "update wait"
start=$(now)
for ((i = 1; i <= N; i++)); do
    ask "scroll 1"
    ask "text 24 0 07 line $i of the scroll benchmark"
    ask "update wait"
    [ "$reply" = "ok released" ] || { echo "valo-scroll: update $i: $reply" >&2; exit 1; }
done
# One more round trip: valo has drawn everything before it reads again.
ask "update wait"
end=$(now)
ask "screen"
last=$(echo "$reply" | tr '|' '\n' | sed -n 25p)
ask "screenshot $tmp/valo.ppm"
# The driver alone: the same three round trips to the simulator, with a
# command valo takes no part in, to show what the loop itself costs.
s=$(now)
for ((i = 1; i <= N; i++)); do
    ask "scroll 1"
    ask "text 24 0 07 line $i of the scroll benchmark"
    ask "leds"
done
e=$(now)
driver_s=$(echo "$e - $s" | bc -l)
ask "quit"
valo_s=$(echo "$end - $start" | bc -l)

# xterm: the same lines, through a pipe into a terminal of the same size
# and font; its start-up alone is timed and taken off.
for ((i = 1; i <= N; i++)); do echo "line $i of the scroll benchmark"; done >"$tmp/lines"
xt() { xterm -geometry 80x25 -fn 6x13 "$@"; }
s=$(now); xt -e true; e=$(now)
startup=$(echo "$e - $s" | bc -l)
s=$(now); xt -e cat "$tmp/lines"; e=$(now)
xterm_s=$(echo "$e - $s - $startup" | bc -l)
# Without jump scrolling xterm also draws every line.
s=$(now); xt +j -e cat "$tmp/lines"; e=$(now)
xterm_nj_s=$(echo "$e - $s - $startup" | bc -l)

printf 'lines:        %d\n' "$N"
printf 'last line:    %s\n' "$last"
printf 'valo:         %.3f s (%.1f us per scroll)\n' "$valo_s" "$(echo "$valo_s * 1000000 / $N" | bc -l)"
printf 'driver alone: %.3f s (the simulator round trips without valo)\n' "$driver_s"
printf 'xterm:        %.3f s (start-up %.3f s taken off)\n' "$xterm_s" "$startup"
printf 'xterm +j:     %.3f s (every line drawn)\n' "$xterm_nj_s"
printf 'valo / xterm: %.2f\n' "$(echo "$valo_s / $xterm_s" | bc -l)"
printf 'valo / xterm +j: %.2f\n' "$(echo "$valo_s / $xterm_nj_s" | bc -l)"
