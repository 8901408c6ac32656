#!/usr/bin/env bash
# Takes the pictures of the options dialog on a private X server (the display given in
# VORRABINE_XVFB_DISPLAY, else the first free one) with settings of this run only.
#   options_screenshots.sh PROGRAM FOLDER
set -euo pipefail
program=$1
folder=$2

source "$(dirname "$0")/../private_display.sh"

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$VORRABINE_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" "$folder" || fail "the pictures were not taken"
for page in general save threads security getright presets password; do
    [ -s "$folder/options-$page.png" ] || fail "no picture of $page"
done
