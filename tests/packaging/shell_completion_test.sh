#!/usr/bin/env bash
# Completes command lines with the bash completion as bash-completion would, in a folder of
# a profile, a cookie file, a certificate and a subfolder, and checks that the bash and zsh
# completions offer exactly the options of `vorrabine --help`.
#   shell_completion_test.sh PACKAGING_FOLDER PROGRAM
set -uo pipefail
packaging=$1
program=$2
source /usr/share/bash-completion/bash_completion || { echo "FAILED: bash-completion missing" >&2; exit 1; }
source "$packaging/vorrabine.bash-completion"
source "$(dirname "$0")/help_options.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sites
touch manual.vorr cookies.txt ca.pem notes.txt

# Prints the candidates for the last word of the line, sorted, on one line.
candidates() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _comp_vorrabine vorrabine "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}

failures=0
check() {
    local line=$1 expected=$2 got
    got=$(candidates "$line")
    if [ "$got" != "$expected" ]; then
        echo "FAILED: '$line' completes to '$got', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
}

# line                               candidates
check 'vorrabine --co'               '--cookies'
check 'vorrabine --p'                '--password-file --proxy'
check 'vorrabine -l'                 '-logurls'
check 'vorrabine '                   'manual.vorr sites'
check 'vorrabine -q m'               'manual.vorr'
check 'vorrabine --cookies '         'ca.pem cookies.txt manual.vorr notes.txt sites'
check 'vorrabine --cookies co'       'cookies.txt'
check 'vorrabine --password-file n'  'notes.txt'
check 'vorrabine --ca-certificate '  'ca.pem sites'
check 'vorrabine --proxy '           ''
check 'vorrabine --user '            ''

help_options=$(help_options "$program" | xargs)
bash_options=$(candidates 'vorrabine -')
[ "$bash_options" = "$help_options" ] ||
    { echo "FAILED: bash offers '$bash_options', --help has '$help_options'" >&2; failures=$((failures + 1)); }
zsh_options=$(grep -oE "^ +'(\\([^)]*\\))?--?[a-z][a-z-]*" "$packaging/_vorrabine" | sed -E "s/^ +'(\\([^)]*\\))?//" | sort -u | xargs)
[ "$zsh_options" = "$help_options" ] ||
    { echo "FAILED: zsh offers '$zsh_options', --help has '$help_options'" >&2; failures=$((failures + 1)); }
zsh -n "$packaging/_vorrabine" || { echo "FAILED: zsh cannot read its completion" >&2; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "completion: all cases pass"
exit $((failures > 0))
