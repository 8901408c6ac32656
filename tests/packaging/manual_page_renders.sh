#!/usr/bin/env bash
# The manual page renders at 80 columns without a warning from man or groff.
#   manual_page_renders.sh PAGE
set -euo pipefail
page=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>"$out" >/dev/null
if [ -s "$out" ]; then
    echo "FAILED: man --warnings:" >&2
    cat "$out" >&2
    exit 1
fi
MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" | grep -q '^EXIT STATUS' || { echo "FAILED: nothing rendered" >&2; exit 1; }
