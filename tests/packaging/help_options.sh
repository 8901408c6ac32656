# Sourced by the packaging tests. help_options PROGRAM prints the switches that
# `PROGRAM --help` names ("-q", "--cookies": a dash word after a blank or a "["), sorted, one a line.
help_options() {
    "$1" --help | grep -oE '(^|[[ ])--?[a-z][a-z-]*' | tr -d '[ ' | sort -u
}
