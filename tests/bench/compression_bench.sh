#!/usr/bin/env bash
# Crawls the HTML documentation of Debian's postgresql-doc-15 package served by nginx on
# 127.0.0.1 with `vorrabine -q`, once with nginx's gzip off and once with it on, and
# reports the body bytes nginx sent, the crawl's own "downloaded" figure and wall time of
# each, then checks that both runs saved byte-identical files.
#   tests/bench/compression_bench.sh            (builds build-bench, Release)
#   VORRABINE_PROGRAM=build/app/vorrabine tests/bench/compression_bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx postgresql-doc-15 time

bench_program

docs=/usr/share/doc/postgresql-doc-15/html
work=$(mktemp -d)
stop_nginx() { [ -f "$work/nginx/nginx.pid" ] && kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; sleep 0.5; }
trap 'stop_nginx; rm -rf "$work"' EXIT

# Every response's body bytes as sent (compressed when gzip is on), one a line.
sent_format="log_format sent '\$body_bytes_sent';"
sent_log="access_log $work/sent.log sent;"
compressed="gzip on; gzip_comp_level 6; gzip_min_length 256; gzip_types text/css text/plain application/javascript image/svg+xml;"

run_once() { # label directives
    local label=$1 directives=$2 out=$work/$1
    mkdir -p "$out/config/Tallmoor"
    : > "$work/sent.log"
    serve_site "$docs" "$work" "$sent_format $directives" "$sent_log"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:%08x\n' \
        "$out/sites" 2 0 > "$out/config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$out/config /usr/bin/time -f "%e" -o "$out/time" \
        "$program" -q "http://127.0.0.1:$port/index.html" 2>"$out/log" >/dev/null || true
    stop_nginx
    local bytes; bytes=$(awk '{ s += $1 } END { print s + 0 }' "$work/sent.log")
    local responses; responses=$(wc -l < "$work/sent.log")
    printf "gzip %-4s  responses %5d  body bytes sent %10d  wall %6ss\n" "$label" "$responses" "$bytes" "$(cat "$out/time")"
    grep -o "[^,]* downloaded in .*" "$out/log" | tail -1 | sed 's/^ */           crawl summary: /'
}

run_once off ""
run_once on "$compressed"

# The shortcut beside each site names its own folder; the sites themselves must match.
off=$(echo "$work"/off/sites/127.0.0.1*/) on=$(echo "$work"/on/sites/127.0.0.1*/)
echo "files saved: gzip off $(find "$off" -type f | wc -l), gzip on $(find "$on" -type f | wc -l)"
if diff -r -q "$off" "$on" >/dev/null; then
    echo "saved files: byte-identical"
else
    echo "saved files: DIFFER"; diff -r -q "$off" "$on" | head; exit 1
fi
