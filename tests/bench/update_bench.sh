#!/usr/bin/env bash
# Update crawls of an unchanged site: the HTML manual of Debian's postgresql-doc-15 served
# by nginx on 127.0.0.1 is crawled once with `vorrabine -q`, then again into the same
# folder with "Resume partial files" on, with it off, and while working offline. For each
# update it reports nginx's answers by status (and how many carried If-Modified-Since),
# whether every saved file stayed byte for byte the same, the pages visited and the summary.
# A conditional request carries If-Modified-Since or If-None-Match (the copy's ETag).
# Last, with the start page changed on the server, update crawls are stopped (Ctrl-C) at
# about 10%, 50% and 90%, and every local reference of the copy must still resolve.
# Then the manual is served again by an nginx that ignores dates (if_modified_since off, so
# only ETags tell a copy current), crawled into a new folder and updated: the wall and CPU
# times of both crawls, their ratios and the machine's load.
#   tests/bench/update_bench.sh [--etags-only]
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx postgresql-doc-15 time bc
bench_program

work=$(mktemp -d)
docs=$work/docs
chmod 755 "$work" # nginx's workers read the copy of the manual
cp -r /usr/share/doc/postgresql-doc-15/html "$docs"
trap 'kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
access="log_format probe '\$status \$http_if_modified_since \$http_if_none_match|\$body_bytes_sent';"
serve_site "$docs" "$work" "$access" "access_log $work/access.log probe;"
pages=$(find "$docs" -name '*.html' | wc -l)
sites=$work/sites

settings() { # resume-partial-files(0/1) offline(0/1) [worker pause in ms]
    local flags=$((0x54FAC4DD))
    [ "$1" = 1 ] || flags=$((flags & ~0x20000))
    mkdir -p "$work/config/Tallmoor"
    {
        printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\n' "$sites"
        printf 'Threads=dword:00000002\nWorker%%20Pause=dword:%08x\nFlags=%d\n' "${3:-0}" "$flags"
        printf '[Software%%5CMicrosoft%%5CWindows%%5CCurrentVersion%%5CInternet%%20Settings]\n'
        printf 'GlobalUserOffline=dword:%08x\n' "$2"
    } > "$work/config/Tallmoor/current_user.ini"
}

crawl() { # label
    : > "$work/access.log"
    VORRABINE_CONFIG_HOME=$work/config ${VORRABINE_PROGRAM_WRAPPER:-} "$program" -q "http://127.0.0.1:$port/index.html" \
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
    conditional=$(grep -vc ' - -|' "$work/access.log" || true)
    bodies=$(awk -F'|' '$2 > 0' "$work/access.log" | wc -l)
    local visited
    visited=$(grep -o "[0-9]* links processed, [0-9]* binary, [0-9]* html" "$work/log-$label" | tail -1)
    printf "%-11s answers: %s(conditional %s, with a body %s)\n" "$label" "${answers:-none }" "$conditional" "$bodies"
    printf "%-11s files %s; %s\n" "" "$([ "$(fingerprint)" = "$first" ] && echo unchanged || echo CHANGED)" "$visited"
    grep -o "[0-9]* failed, [0-9]* skipped (unchanged), .*" "$work/log-$label" | tail -1 | sed 's/^/            /'
}

echo "postgresql-doc-15: $pages pages"
etags_only=false
[ "${1:-}" != --etags-only ] || etags_only=true
settings 1 0
if ! $etags_only; then
    crawl first
    first=$(fingerprint)
    report first
    settings 1 0; crawl resume-on; report resume-on
    settings 0 0; crawl resume-off; report resume-off
    settings 1 1; crawl offline; report offline

    unresolved() { python3 tests/bench/local_references.py "$sites/127.0.0.1+$port"; }

    echo "complete copy: $(unresolved)"
    # The whole update takes about 19 s with a 5 ms pause: stops after 2, 9 and 16 s.
    for at in 2 9 16; do
        touch "$docs/index.html"
        settings 1 0 5
        : > "$work/access.log"
        VORRABINE_CONFIG_HOME=$work/config "$program" -q "http://127.0.0.1:$port/index.html" 2>"$work/log-stop" >/dev/null &
        sleep "$at"; kill -INT $! 2>/dev/null || true; wait $! || true
        printf "stopped after %-4ss %s; %s\n" "$at" "$(grep -o "[0-9]* links processed" "$work/log-stop" | tail -1)" "$(unresolved)"
    done
fi

# ETags only: a server that takes no date for a validator.
kill "$(cat "$work/nginx/nginx.pid")"
sleep 0.5
serve_site "$docs" "$work" "$access" "access_log $work/access.log probe; if_modified_since off;"
settings 1 0
rm -rf "$sites"
# The program's wall seconds and CPU seconds (user + system), and the 1-minute load.
measure() {
    VORRABINE_PROGRAM_WRAPPER="/usr/bin/time -f %e\t%U+%S -o $work/time-$1" crawl "$1"
    local wall cpu
    # The last line: a failed link makes the program exit with 4, which time notes first.
    IFS=$'\t' read -r wall cpu < <(tail -1 "$work/time-$1")
    echo "$wall $(echo "$cpu" | bc -l) $(cut -d' ' -f1 /proc/loadavg)"
}
read -r first_time first_cpu first_load < <(measure etag-first)
first=$(fingerprint)
read -r update_time update_cpu update_load < <(measure etag-update)
report etag-update
printf "etags only: first crawl %.2f s (CPU %.2f s, load %s), update %.2f s (CPU %.2f s, load %s): %.1fx faster, %.1fx less CPU\n" \
    "$first_time" "$first_cpu" "$first_load" "$update_time" "$update_cpu" "$update_load" \
    "$(echo "$first_time / $update_time" | bc -l)" "$(echo "$first_cpu / $update_cpu" | bc -l)"
