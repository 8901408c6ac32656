#!/usr/bin/env bash
# Runs the window tests of the desktop integrations on a private X server and keeps the
# pictures they take: the release dialog and the open Favourites menu.
#   integrations_under_xvfb.sh TEST_PROGRAM OUTPUT_FOLDER
set -euo pipefail
program=$1
output=$2

# shellcheck source=/dev/null
source "$(dirname "$0")/private_display.sh"

mkdir -p "$output"
rm -f "$output/release-dialog-162.png" "$output/favourites-menu.png"
VORRABINE_SCREENSHOT_DIR="$output" \
    "$program" favouritesMenuIsBuiltFromTheFolderAndStartsACrawl releaseDialogAnswersTheWorker
for picture in release-dialog-162.png favourites-menu.png; do
    [ -s "$output/$picture" ] || { echo "FAILED: no $picture" >&2; exit 1; }
    echo "screenshot: $output/$picture"
done
