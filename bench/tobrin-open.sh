#!/bin/bash
# Opening a 2,000-message, 100 MB mailbox: the cold open (scan and index
# build) and the warm open (a valid index), each beside `grep -c` counting
# the delimiter lines of the same file. Times are tobrin's own process (the
# namespace set-up around it is not counted): wall, user and system seconds.
#   bench/tobrin-open.sh [BUILD_DIR] [RUNS]
set -euo pipefail
BUILD=$(cd "${1:-$(dirname "$0")/../build}" && pwd)
RUNS=${2:-3}
SRC=$(cd "$(dirname "$0")/.." && pwd)
[ -x "$BUILD/bin/tobrin" ] || { echo "tobrin-open: build tobrin first" >&2; exit 2; }
tmp=$(mktemp -d /tmp/tobrin-open.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/skerry/bin"
: >"$tmp/skerry/skerrytailor"
printf 'nomdots\nnobdots\n' >"$tmp/.tobrinrc"

python3 - "$tmp/box" <<'PY'
import sys
body = ("x" * 70 + "\n") * 700  # about 50 KB a message
with open(sys.argv[1], "w") as f:
    for i in range(1, 2001):
        f.write("\1\1\1\1\n")
        f.write(f"Date: Tue, 5 Mar 91 14:20 -0500\nFrom: Person {i} <p{i}@x.example>\n"
                f"To: bob@here.example\nSubject: message {i}\n\n")
        f.write(body)
        f.write("\1\1\1\1\n")
PY
echo "mailbox: $(stat -c %s "$tmp/box") bytes, 2000 messages"

# Runs a command and writes "wall user sys" of it alone (milliseconds).
cat >"$tmp/timed.py" <<'PY'
import os, sys, time
out = sys.argv[1]
t = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_, status, ru = os.wait4(pid, 0)
with open(out, "w") as f:
    f.write("%.1f %.1f %.1f\n" % ((time.monotonic() - t) * 1e3, ru.ru_utime * 1e3, ru.ru_stime * 1e3))
PY
run_tobrin() { # tobrin itself, inside the namespace that shows its tailoring
    "$SRC/testing/nsrun/nsrun" --bind "$tmp/skerry" /usr/norvane/skerry -- \
        /usr/bin/env -i HOME="$tmp" PATH=/usr/bin:/bin \
        python3 "$tmp/timed.py" "$tmp/t" "$BUILD/bin/tobrin" "$tmp/box" <<<$'xe\ny' >/dev/null
    cat "$tmp/t"
}
run_grep() {
    # not to /dev/null: grep stops at the first match when it sees that
    python3 "$tmp/timed.py" "$tmp/t" /usr/bin/grep -c $'^\1\1\1\1$' "$tmp/box" >"$tmp/count"
    cat "$tmp/t"
}
printf '%-28s %8s %8s %8s\n' "run (ms)" "wall" "user" "sys"
for i in $(seq "$RUNS"); do
    rm -f "$tmp/._box"
    cat "$tmp/box" >/dev/null # the file in the page cache for every run alike
    read -r w u s < <(run_tobrin); printf '%-28s %8s %8s %8s\n' "tobrin cold open" "$w" "$u" "$s"
    read -r w u s < <(run_tobrin); printf '%-28s %8s %8s %8s\n' "tobrin warm open" "$w" "$u" "$s"
    read -r w u s < <(run_grep);   printf '%-28s %8s %8s %8s\n' "grep -c delimiter lines" "$w" "$u" "$s"
done
