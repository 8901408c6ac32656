#!/usr/bin/env bash
# Crawls a site generated from its URLs (generated_site.cpp: each page links to ten pages
# and two images of its own section, so a million pages need no disk) headless with
# `vorrabine -q` into a save folder on disk, and reports wall time, peak memory, bytes per
# link above the idle program (a crawl of a one-page site) and pages a second over the
# first and the last 10% of the pages.
#   tests/bench/big_site_bench.sh [pages] [threads] [sections]   (default 1000000 4 100)
# VORRABINE_BENCH_BUILD names an existing build folder (with VORRABINE_BENCH on) to use as
# it is; otherwise a Release build is made in build-bench. VORRABINE_BENCH_KEEP_STATE=0
# turns "Keep Crawl State" off.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/bench/nginx_site.sh # install_missing
install_missing time
pages=${1:-1000000}
threads=${2:-4}
sections=${3:-100}

build=${VORRABINE_BENCH_BUILD:-}
if [ -z "$build" ]; then
    build=build-bench
    cmake --preset bench -B "$build" >/dev/null
fi
cmake --build "$build" --target vorrabine generated_site >/dev/null
source tests/bench/generated_site.sh

work=$(mktemp -d)
trap 'stop_site; rm -rf "$work"' EXIT

# crawl_once NAME PAGES: one crawl into $work/NAME; prints "wall peakKB".
crawl_once() {
    local out=$work/$1
    rm -rf "$out"
    start_site "$work/site-$1" "$2" "$sections"
    write_settings "$out" "$threads"
    VORRABINE_CONFIG_HOME=$out/config /usr/bin/time -f "%e %M" -o "$out/time" \
        "$program" -q "$site_url" 2>"$out/log" >/dev/null || true
    stop_site
    cat "$out/time"
}

read -r _ idle < <(crawl_once idle 1)
read -r wall peak < <(crawl_once big "$pages")
stats=$work/site-big/stats
links=$(awk '/^requests/ {print $2}' "$stats")
echo "pages: $pages  links requested: $links  threads: $threads"
echo "wall time: ${wall}s"
echo "peak RSS: ${peak} KB (idle program: ${idle} KB)"
echo "bytes per link above idle: $(( (peak - idle) * 1024 / links ))"
grep 'pages/s' "$stats"
tail -1 "$work/big/log"
