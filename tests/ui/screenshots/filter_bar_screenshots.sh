#!/usr/bin/env bash
# Runs the screenshot program on a private X server; it writes filter-bar.png and
# size-dialog.png into the given folder.
#   filter_bar_screenshots.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2

work=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAILED: Xvfb did not start" >&2; exit 1; }

export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$VORRABINE_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
rm -f "$folder/filter-bar.png" "$folder/size-dialog.png"
"$program" "$folder"
for picture in filter-bar.png size-dialog.png; do
    [ -s "$folder/$picture" ] || { echo "FAILED: no $picture" >&2; exit 1; }
    echo "screenshot: $folder/$picture"
done
