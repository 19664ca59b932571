#!/bin/sh
# The README's command, as a new user runs it on a fresh build without a
# display: valo starts on the simulated session, with its catalog, and draws
# what it is told.
set -eu
top=$1 build=$2
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
printf 'wait-ready 20\nsample\nupdate wait\nscreen\nquit\n' |
	env -u DISPLAY BUILD="$build" TMPDIR="$t" "$top/scripts/valo-session" --echo >"$t/out" 2>"$t/err"
expected="ok ready
ok
ok released"
[ "$(head -3 "$t/out")" = "$expected" ] || { echo "unexpected answers:"; cat "$t/out" "$t/err"; exit 1; }
grep -q '^ok  Rondel DOS session|' "$t/out" || { echo "no sample screen:"; cat "$t/out"; exit 1; }
if grep -q "ERROR\|valo: " "$t/err"; then echo "valo complained:"; cat "$t/err"; exit 1; fi
[ -z "$(ls -A "$t")" ] || [ "$(ls -A "$t")" = "$(printf 'err\nout')" ] || { echo "left behind:"; ls -A "$t"; exit 1; }
echo "all passed"
