#!/bin/sh
# Fixtures appear at fixed paths inside the namespace, every one of them;
# nothing appears outside, and no scratch directory is left behind.
set -eu
nsrun=$1
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
failed=0
check() {  # NAME EXPECTED ACTUAL
	if [ "$2" = "$3" ]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failed=$((failed + 1)); fi
}
echo fixture >"$t/file"
mkdir "$t/dir" "$t/a" "$t/b"; echo inside >"$t/dir/f"; echo A >"$t/a/f"; echo B >"$t/b/f"
top=/usr/lib/nsrun-probe-$$
mkdir "$t/tmp"; TMPDIR=$t/tmp; export TMPDIR

out=$("$nsrun" --bind "$t/file" "$top/conf" --bind "$t/dir" /etc/nsrun-probe-$$ -- \
	sh -c "cat $top/conf; cat /etc/nsrun-probe-$$/f; touch $top/new && echo written")
check "file and directory binds, writable parent" "fixture
inside
written" "$out"

# Two directories and a file under one new directory: a later bind must not
# hide an earlier one, whatever the order given.
out=$("$nsrun" --bind "$t/a" "$top/x/a" --bind "$t/b" "$top/x/b" --bind "$t/file" "$top/x/c/conf" -- \
	sh -c "cat $top/x/a/f $top/x/b/f $top/x/c/conf")
check "sibling binds under a new directory" "A
B
fixture" "$out"
out=$("$nsrun" --bind "$t/file" "$top/y/conf" --bind "$t/a" "$top/y" -- sh -c "cat $top/y/f")
check "a deeper bind given before a shallower one" "A" "$out"
check "the source tree is left as it was" "f" "$(ls "$t/a")"

out=$("$nsrun" --dir "$top/empty" --dir /tmp -- sh -c "ls -A $top/empty; touch $top/empty/x /tmp/nsrun-probe-$$ && echo made")
check "an empty directory, and a private /tmp" "made" "$out"
check "the private /tmp stayed private" "" "$(ls /tmp/nsrun-probe-$$ 2>/dev/null || true)"

# An existing file, even on /proc, is covered by a plain bind; rewriting the
# fixture in place shows through.
echo "cpu  1 2 3 4" >"$t/stat"
out=$("$nsrun" --bind "$t/stat" /proc/stat -- sh -c "cat /proc/stat; echo 'cpu  5 6 7 8' >$t/stat; cat /proc/stat")
check "a bind over an existing /proc file, rewritten in place" "cpu  1 2 3 4
cpu  5 6 7 8" "$out"
check "the real /proc/stat is untouched" "cpu " "$(head -c 4 /proc/stat)"

check "nothing leaked onto the real tree" "" "$(ls -d "$top" /etc/nsrun-probe-$$ 2>/dev/null || true)"
check "no scratch directory left" "" "$(ls -A "$t/tmp")"
code=0; "$nsrun" --bind "$t/missing" "$top/m" -- true 2>/dev/null || code=$?
check "a missing source is refused" "2" "$code"
[ "$failed" = 0 ] || exit 1
echo "all passed"
