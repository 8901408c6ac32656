#!/usr/bin/env bash
# Runs the window tests of the desktop integrations on a private X server and keeps the
# pictures they take: the release dialog and the open Favourites menu.
#   integrations_under_xvfb.sh TEST_PROGRAM OUTPUT_FOLDER
set -euo pipefail
program=$1
output=$2

work=$(mktemp -d)
xvfb=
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

mkdir -p "$output"
rm -f "$output/release-dialog-162.png" "$output/favourites-menu.png"
DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb VORRABINE_SCREENSHOT_DIR="$output" \
    "$program" favouritesMenuIsBuiltFromTheFolderAndStartsACrawl releaseDialogAnswersTheWorker
for picture in release-dialog-162.png favourites-menu.png; do
    [ -s "$output/$picture" ] || { echo "FAILED: no $picture" >&2; exit 1; }
    echo "screenshot: $output/$picture"
done
