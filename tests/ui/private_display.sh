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

if [ -n "${VORRABINE_XVFB_DISPLAY:-}" ]; then
    Xvfb "$VORRABINE_XVFB_DISPLAY" -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X${VORRABINE_XVFB_DISPLAY#:}" ] && break
        sleep 0.1
    done
    [ -e "/tmp/.X11-unix/X${VORRABINE_XVFB_DISPLAY#:}" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=$VORRABINE_XVFB_DISPLAY QT_QPA_PLATFORM=xcb
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }
    export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
fi
