#!/usr/bin/env bash
# Crawls the script-built fixture site with an app of 50 item routes, rendering its pages,
# with `vorrabine -q` and 2 threads, and compares the time with loading the same pages
# one after another in the renderer alone (the same browser engine); reports the
# renderer's peak memory (the proportional set size of its whole process group, sampled),
# the pages saved and the references of the copy that do not resolve on disk.
#   tests/bench/render_bench.sh [runs]      (default 3; uses the build in $VORRABINE_BUILD_DIR or build)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}
items=50
build=${VORRABINE_BUILD_DIR:-build}
cmake --build "$build" --target vorrabine vorrabine-render >/dev/null
program=$PWD/$build/app/vorrabine
renderer=$PWD/$build/app/vorrabine-render

work=$(mktemp -d)
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 tests/bench/script_site_server.py "$port" "$items" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.1)" 2>/dev/null && break
    sleep 0.1
done
site=http://127.0.0.1:$port

# The renderer's whole process group, in kilobytes of proportional set size.
group_pss() {
    local total=0 pid
    for pid in $(pgrep -g "$1" 2>/dev/null); do
        total=$((total + $(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)))
    done
    echo "$total"
}

crawl_once() {
    local out=$work/run peak=0
    rm -rf "$out"; mkdir -p "$out/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:00000002\nWorker%%20Pause=dword:00000000\n' \
        "$out/sites" > "$out/config/Tallmoor/current_user.ini"
    local start=$(date +%s.%N)
    VORRABINE_CONFIG_HOME=$out/config "$program" -q "$site/" 2>"$out/log" >/dev/null &
    local crawler=$!
    while kill -0 "$crawler" 2>/dev/null; do
        local pid=$(pgrep -f "^$renderer" | head -1)
        if [ -n "$pid" ]; then
            local now=$(group_pss "$(ps -o pgid= "$pid" | tr -d ' ')")
            [ "$now" -gt "$peak" ] && peak=$now
        fi
        sleep 0.2
    done
    wait "$crawler" || true
    printf "%.2f %d\n" "$(echo "$(date +%s.%N) - $start" | bc)" $((peak / 1024))
}

urls="$site/ $site/late.html $site/docs/ $site/app/ $site/app/all $site/feed/ $site/gallery/"
for i in $(seq "$items"); do urls="$urls $site/app/items/$i"; done

echo "run  crawl(s)  renderer peak PSS(MB)  engine alone, one after another(s)"
for i in $(seq "$runs"); do
    read -r crawl peak < <(crawl_once)
    alone=$(python3 tests/bench/render_driver.py "$renderer" $urls)
    printf "%-4s %-9s %-22s %s   ratio %.2f\n" "$i" "$crawl" "$peak" "$alone" "$(echo "$crawl / $alone" | bc -l)"
done
saved=$work/run/sites/127.0.0.1+$port
echo "pages saved: $(find "$saved" -name '*.html' | wc -l) (routes asked of the engine alone: $(echo $urls | wc -w))"
grep -E "pages? rendered|Error rendering" "$work/run/log" || true
python3 tests/bench/local_references.py "$saved"
