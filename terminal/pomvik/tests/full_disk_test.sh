#!/bin/sh
# Runs inside a private mount namespace: a library on a tmpfs too small for
# its new contents must come through a failed update unchanged, with no
# temporary file left beside it.
#   full_disk_test.sh POMVIK
set -eu
pomvik=$1
work=$(mktemp -d /tmp/pomvik-full.XXXXXX)
trap 'cd /; umount "$work/fs" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/fs"
mount -t tmpfs -o size=256k pomvikfull "$work/fs"
cd "$work/fs"
printf 'hello' > a.b
"$pomvik" -u lib a.b
cp lib "$work/before"
head -c 300000 /dev/zero > "$work/big"
if "$pomvik" -u lib "$work/big" 2> "$work/err"; then
	echo "FAIL: update onto a full disk reported success" >&2; exit 1
fi
grep -q "^$pomvik: error writing lib: No space left on device\$" "$work/err" || {
	echo "FAIL: unexpected message:" >&2; cat "$work/err" >&2; exit 1; }
cmp lib "$work/before" || { echo "FAIL: library changed" >&2; exit 1; }
[ "$(ls -A | sort | tr '\n' ' ')" = "a.b lib " ] || {
	echo "FAIL: left behind: $(ls -A)" >&2; exit 1; }
echo ok
