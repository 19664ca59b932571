#!/bin/sh
# make install as a packager and as an administrator would run it:
#  - staged (DESTDIR, PREFIX): programs under the prefix, valo's data at the
#    fixed paths it reads, all below DESTDIR; no test double;
#  - in place (inside a private mount namespace, so the real system is left
#    alone): the fonts are registered so that a server started with its
#    default font path finds them by their short names.
set -eu
build=$1 nsrun=$2
t=$(mktemp -d); trap 'rm -rf "$t"' EXIT
failed=0
check() {  # NAME COMMAND...
	name=$1; shift
	if "$@" >/dev/null 2>&1; then echo "ok   $name"; else echo "FAIL $name"; failed=$((failed + 1)); fi
}

DESTDIR=$t/stage cmake --install "$build" --prefix /opt/valo-prefix >"$t/log" 2>&1 || { cat "$t/log"; exit 1; }
s=$t/stage
check "the program goes under PREFIX" test -x "$s/opt/valo-prefix/bin/valo"
check "nothing escapes DESTDIR" test ! -e /opt/valo-prefix
check "the simulator is not installed" sh -c "! find '$s' -name rondel-sim | grep -q ."
for f in /usr/lib/rondel/rondelmsg/En.8859 /usr/lib/rondel/zeb/pc850.zeb \
	/usr/lib/rondel/xc/xcode.table /etc/X11/app-defaults/DOS \
	/usr/share/fonts/X11/misc/6x13pc850.pcf.gz /etc/X11/fonts/misc/valo.alias; do
	check "$f at its fixed path" test -s "$s$f"
done

"$nsrun" --dir /usr/share/fonts/X11/misc --dir /etc/X11/fonts/misc -- sh -c '
	cmake --install "$1" --component valo_fonts >"$2/fontlog" 2>&1 || exit 1
	exec 4>"$2/display"
	Xvfb -displayfd 4 -nolisten tcp >/dev/null 2>&1 &
	x=$!
	for _ in $(seq 100); do [ -s "$2/display" ] && break; sleep 0.1; done
	xlsfonts -display ":$(cat "$2/display")" -fn 6x13pc850 >"$2/found" 2>&1
	xlsfonts -display ":$(cat "$2/display")" -fn 6x13bpc437 >>"$2/found" 2>&1
	kill $x' sh "$build" "$t" || echo "nsrun failed: $?"
check "a plain server finds the installed fonts" grep -qx 6x13bpc437 "$t/found"
check "... both weights" grep -qx 6x13pc850 "$t/found"
[ "$failed" = 0 ] || { cat "$t"/fontlog "$t"/found; exit 1; }
echo "all passed"
