#!/usr/bin/env bash
# Takes the pictures of the options dialog on a private X server (the display given in
# VORRABINE_XVFB_DISPLAY, else the first free one) with settings of this run only.
#   options_screenshots.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if [ -n "${VORRABINE_XVFB_DISPLAY:-}" ]; then
    Xvfb "$VORRABINE_XVFB_DISPLAY" -screen 0 1280x800x24 -nolisten tcp 2>"$work/xvfb.log" &
    xvfb=$!
    display=$VORRABINE_XVFB_DISPLAY
    for _ in $(seq 100); do
        [ -e "/tmp/.X11-unix/X${display#:}" ] && break
        sleep 0.1
    done
else
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    display=":$(cat "$work/display")"
fi

export DISPLAY=$display QT_QPA_PLATFORM=xcb
export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$VORRABINE_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" "$folder" || fail "the pictures were not taken"
for page in general save threads security getright presets password; do
    [ -s "$folder/options-$page.png" ] || fail "no picture of $page"
done
