#!/usr/bin/env bash
# Runs the screenshot program on a private X server; it writes filter-bar.png and
# size-dialog.png into the given folder.
#   filter_bar_screenshots.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2

# shellcheck source=/dev/null
source "$(dirname "$0")/../private_display.sh"

export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$VORRABINE_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
rm -f "$folder/filter-bar.png" "$folder/size-dialog.png"
"$program" "$folder"
for picture in filter-bar.png size-dialog.png; do
    [ -s "$folder/$picture" ] || { echo "FAILED: no $picture" >&2; exit 1; }
    echo "screenshot: $folder/$picture"
done
