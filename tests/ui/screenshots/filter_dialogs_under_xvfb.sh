#!/usr/bin/env bash
# Takes the pictures of the filter dialogs on a private X server, over settings of this
# run only.
#   filter_dialogs_under_xvfb.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2

# shellcheck source=/dev/null
source "$(dirname "$0")/../private_display.sh"
export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" "$folder"
for picture in select-filter wizard-page4 wizard-page6 wizard-page9; do
    [ -s "$folder/$picture.png" ] || { echo "FAILED: no $picture.png" >&2; exit 1; }
    echo "screenshot: $folder/$picture.png"
done
