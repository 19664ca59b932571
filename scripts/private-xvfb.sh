# Sourced by the valo scripts: start_private_xvfb WORKDIR FONTDIR starts an
# Xvfb of our own with valo's fonts on its font path (Xvfb cannot extend its
# path later), sets and exports DISPLAY, and leaves its pid in xvfb_pid.
start_private_xvfb() {
	exec 4>"$1/display"
	Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 \
		-fp "$2,/usr/share/fonts/X11/misc,built-ins" >/dev/null 2>&1 &
	xvfb_pid=$!
	exec 4>&-
	for _ in $(seq 100); do [ -s "$1/display" ] && break; sleep 0.1; done
	[ -s "$1/display" ] || { echo "$0: Xvfb did not start" >&2; return 1; }
	DISPLAY=:$(cat "$1/display")
	export DISPLAY
}
