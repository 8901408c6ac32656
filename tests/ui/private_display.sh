# Sourced by the picture scripts: starts Xvfb on the display given in VORRABINE_XVFB_DISPLAY,
# else on the first free one, with its files in a fresh folder $work, exports DISPLAY and
# QT_QPA_PLATFORM=xcb, and stops it all at exit.
work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=${VORRABINE_XVFB_DISPLAY:-}
if [ -n "$display" ]; then
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
    ready() { [ -e "/tmp/.X11-unix/X${display#:}" ]; }
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    ready() { [ -s "$work/display" ]; }
fi
xvfb=$!
for _ in $(seq 100); do
    ready && break
    sleep 0.1
done
ready || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
[ -n "$display" ] || display=":$(cat "$work/display")"
export DISPLAY=$display QT_QPA_PLATFORM=xcb
