#!/bin/bash
# Forward search speed of tamble beside grep -c -F: both look through the
# same file (1 GiB by default, in the page cache) for an 8-byte string that
# is not in it. tamble runs in a private tmux pane; its search time is from
# the Enter of the answer until a key sent after it is seen handled, and
# its CPU time is that of the whole tamble process.
#   bench/tamble-search.sh [BUILD_DIR] [MIB]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
MIB=${2:-1024}
TAMBLE=$BUILD/bin/tamble
[ -x "$TAMBLE" ] || { echo "tamble-search: $TAMBLE missing (build first)" >&2; exit 2; }
NEEDLE='Qz#8~j@K'

tmp=$(mktemp -d /tmp/tamble-search.XXXXXX)
sock=$tmp/sock
cleanup() { tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$tmp"; }
trap cleanup EXIT

head -c "$((MIB * 1024 * 1024))" /dev/urandom > "$tmp/data"
cat "$tmp/data" > /dev/null
[ "$(grep -c -F -a "$NEEDLE" "$tmp/data")" = 0 ] || { echo "tamble-search: needle present; run again" >&2; exit 1; }

TIMEFORMAT='%R %U %S'
g=$( { time grep -c -F "$NEEDLE" "$tmp/data" > /dev/null || true; } 2>&1 )

printf 'set -g status off\n' > "$tmp/conf"
tmux -S "$sock" -f "$tmp/conf" new-session -d -x 80 -y 24 \
    "bash -c '\"\$1\" \"\$2\"; times > \"\$3\"' sh '$TAMBLE' '$tmp/data' '$tmp/times'"
line() { tmux -S "$sock" capture-pane -p | sed -n "$(($1 + 1))p"; }
until line 23 | grep -q redraw; do sleep 0.01; done
tmux -S "$sock" send-keys C-a C-n
until line 1 | grep -q 'ascii search'; do sleep 0.01; done
tmux -S "$sock" send-keys -l -- "$NEEDLE"
start=$(date +%s.%N)
tmux -S "$sock" send-keys Enter C-m
until line 1 | grep -q '^Byte: 0x1 '; do sleep 0.005; done
end=$(date +%s.%N)
tmux -S "$sock" send-keys C-d
until [ -s "$tmp/times" ]; do sleep 0.01; done
# The second line of `times` is the children's user and system time.
read -r tu ts < <(sed -n 2p "$tmp/times" | sed 's/m/ /g; s/s//g' | awk '{print $1*60+$2, $3*60+$4}')

read -r gr gu gs <<< "$g"
printf 'file: %d MiB, needle absent\n' "$MIB"
printf '%-8s %10s %10s %10s\n' "" wall user system
printf '%-8s %10.3f %10.3f %10.3f\n' grep "$gr" "$gu" "$gs"
printf '%-8s %10.3f %10.3f %10.3f\n' tamble "$(awk "BEGIN { print $end - $start }")" "$tu" "$ts"
