#!/bin/sh
# A fixture appears at a fixed path inside the namespace; nothing appears outside.
set -eu
nsrun=$1
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
echo fixture >"$t/file"
mkdir "$t/dir"; echo inside >"$t/dir/f"
target=/usr/lib/nsrun-probe-$$
out=$("$nsrun" --bind "$t/file" "$target/conf" --bind "$t/dir" /etc/nsrun-probe-$$ -- \
	sh -c "cat $target/conf; cat /etc/nsrun-probe-$$/f; touch $target/new && echo written")
[ "$out" = "fixture
inside
written" ] || { echo "unexpected: $out"; exit 1; }
[ ! -e "$target" ] && [ ! -e /etc/nsrun-probe-$$ ] || { echo "leaked onto the real tree"; exit 1; }
echo "1 passed, 0 failed"
