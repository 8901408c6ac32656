#!/usr/bin/env bash
# Update crawls of an unchanged site: the HTML manual of Debian's postgresql-doc-15 served
# by nginx on 127.0.0.1 is crawled once with `vorrabine -q`, then again into the same
# folder with "Resume partial files" on, with it off, and while working offline. For each
# update it reports nginx's answers by status (and how many carried If-Modified-Since),
# whether every saved file stayed byte for byte the same, the pages visited and the summary.
#   tests/bench/update_bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx postgresql-doc-15 time
bench_program

docs=/usr/share/doc/postgresql-doc-15/html
work=$(mktemp -d)
trap 'kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
access="log_format probe '\$status \$http_if_modified_since|\$body_bytes_sent';"
serve_site "$docs" "$work" "$access" "access_log $work/access.log probe;"
pages=$(find "$docs" -name '*.html' | wc -l)
sites=$work/sites

settings() { # resume-partial-files(0/1) offline(0/1)
    local flags=$((0x54FAC4DD))
    [ "$1" = 1 ] || flags=$((flags & ~0x20000))
    mkdir -p "$work/config/Tallmoor"
    {
        printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\n' "$sites"
        printf 'Threads=dword:00000002\nWorker%%20Pause=dword:00000000\nFlags=%d\n' "$flags"
        printf '[Software%%5CMicrosoft%%5CWindows%%5CCurrentVersion%%5CInternet%%20Settings]\n'
        printf 'GlobalUserOffline=dword:%08x\n' "$2"
    } > "$work/config/Tallmoor/current_user.ini"
}

crawl() { # label
    : > "$work/access.log"
    VORRABINE_CONFIG_HOME=$work/config "$program" -q "http://127.0.0.1:$port/index.html" \
        2>"$work/log-$1" >/dev/null || true
    kill -USR1 "$(cat "$work/nginx/nginx.pid")" # reopen the log: every line is on disk
    sleep 0.3
}

fingerprint() {
    (cd "$sites" && find . -type f ! -name 'vorrabine_*' -print0 | sort -z | xargs -0 sha1sum) | sha1sum
}

report() { # label
    local label=$1
    local answers conditional bodies
    answers=$(awk '{ print $1 }' "$work/access.log" | sort | uniq -c | awk '{ printf "%s×%s ", $1, $2 }')
    conditional=$(grep -vc ' -|' "$work/access.log" || true)
    bodies=$(awk -F'|' '$2 > 0' "$work/access.log" | wc -l)
    local visited
    visited=$(grep -o "[0-9]* links processed, [0-9]* binary, [0-9]* html" "$work/log-$label" | tail -1)
    printf "%-11s answers: %s(conditional %s, with a body %s)\n" "$label" "${answers:-none }" "$conditional" "$bodies"
    printf "%-11s files %s; %s\n" "" "$([ "$(fingerprint)" = "$first" ] && echo unchanged || echo CHANGED)" "$visited"
    grep -o "[0-9]* failed, [0-9]* skipped (unchanged), .*" "$work/log-$label" | tail -1 | sed 's/^/            /'
}

echo "postgresql-doc-15: $pages pages"
settings 1 0
crawl first
first=$(fingerprint)
report first
settings 1 0; crawl resume-on; report resume-on
settings 0 0; crawl resume-off; report resume-off
settings 1 1; crawl offline; report offline
