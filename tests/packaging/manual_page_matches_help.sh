#!/usr/bin/env bash
# Holds the manual page and `vorrabine --help` to the same options: every option of the
# help is described in the page's OPTIONS section and named in its SYNOPSIS, and the page
# describes no option the program does not know.
#   manual_page_matches_help.sh PROGRAM PAGE
set -euo pipefail
program=$1
page=$2

source "$(dirname "$0")/help_options.sh"
help_options=$(help_options "$program")
[ -n "$help_options" ] || { echo "FAILED: no option found in --help" >&2; exit 1; }

# Roff writes a hyphen "\-"; an option of the OPTIONS section is the first word after ".TP".
plain() { sed -e 's/\\-/-/g'; }
section() { sed -n "/^\\.SH $1\$/,/^\\.SH /p" "$page" | plain; }
described=$(section OPTIONS | grep -A1 '^\.TP' | grep -oE '^\.B[IR]? +-[a-z-]+' | awk '{print $2}' | sort -u)
synopsis=$(section SYNOPSIS | grep -oE '(^|[[ ])--?[a-z][a-z-]*' | tr -d '[ ' | sort -u)

status=0
compare() {
    local what=$1 listed=$2
    local missing extra
    missing=$(comm -23 <(echo "$help_options") <(echo "$listed"))
    extra=$(comm -13 <(echo "$help_options") <(echo "$listed"))
    if [ -n "$missing" ]; then
        echo "FAILED: in --help but not in the page's $what:" $missing >&2
        status=1
    fi
    if [ -n "$extra" ]; then
        echo "FAILED: in the page's $what but not in --help:" $extra >&2
        status=1
    fi
}
compare OPTIONS "$described"
compare SYNOPSIS "$synopsis"
[ $status -eq 0 ] && echo "$(echo "$help_options" | wc -l) options in --help and the page:" $help_options
exit $status
