#!/bin/sh
# The command-line rig tools: a held lock refuses a second holder until it
# is let go; the database builder writes its .dir/.pag pair; the namespace
# guard says yes only inside nsrun (pid 1's namespace is often unreadable, so
# it must not be the only witness).
set -u
bin=$1
nsrun=$2
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
pass=0; fail=0
check() { if eval "$2"; then pass=$((pass + 1)); else echo "FAILED: $1"; fail=$((fail + 1)); fi; }

mkfifo "$t/hold"
"$bin/skerry-lockhold" "$t/box" w <"$t/hold" >"$t/out" &
holder=$!
exec 3>"$t/hold"
i=0; until grep -q locked "$t/out" 2>/dev/null || [ $i -gt 100 ]; do sleep 0.05; i=$((i + 1)); done
check "first holder locks" 'grep -q locked "$t/out"'
check "second holder is refused" '! "$bin/skerry-lockhold" "$t/box" r </dev/null >/dev/null 2>&1'
exec 3>&-
wait "$holder"
check "lock free after release" '"$bin/skerry-lockhold" "$t/box" r </dev/null >/dev/null 2>&1'

printf 'gull local gull.shore.example\n# comment\ntern uucp\n' | "$bin/skerry-mkdbm" "$t/db"
check "database pair written" '[ -s "$t/db.pag" ] && [ -e "$t/db.dir" ]'
check "builder usage" '! "$bin/skerry-mkdbm" 2>/dev/null'

check "guard refuses outside nsrun" '! "$bin/skerry-nscheck" >/dev/null'
check "guard accepts inside nsrun" '"$nsrun" --dir "$t/ns" -- "$bin/skerry-nscheck" >/dev/null'
check "guard accepts a child inside nsrun" '"$nsrun" --dir "$t/ns" -- sh -c "\"$bin/skerry-nscheck\"" >/dev/null'

echo "$pass passed, $fail failed"
[ "$fail" -eq 0 ]
