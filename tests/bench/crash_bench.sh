#!/usr/bin/env bash
# A crawl of a generated site killed with SIGKILL at about half-way and started again, next
# to an uninterrupted crawl of the same site: the requests of the second run against the
# links left, and whether the two copies are equal file for file.
#   tests/bench/crash_bench.sh [pages] [threads]   (default 200000 4)
# VORRABINE_BENCH_BUILD as for big_site_bench.sh.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/bench/nginx_site.sh # install_missing
install_missing bc
pages=${1:-200000}
threads=${2:-4}
sections=100

build=${VORRABINE_BENCH_BUILD:-}
if [ -z "$build" ]; then
    build=build-bench
    cmake --preset bench -B "$build" >/dev/null
fi
cmake --build "$build" --target vorrabine generated_site >/dev/null
source tests/bench/generated_site.sh

work=$(mktemp -d)
trap 'stop_site; rm -rf "$work"' EXIT
requests_of() { awk '/^requests/ {print $2}' "$1/stats"; }

# The uninterrupted crawl picks the port that every later run keeps, so that the copies
# have the same site folder.
start_site "$work/site-whole" "$pages" "$sections"
port=$(cat "$work/site-whole/port")
write_settings "$work/whole" "$threads"
VORRABINE_CONFIG_HOME=$work/whole/config "$program" -q "$site_url" 2>"$work/whole/log" >/dev/null || true
stop_site
total=$(requests_of "$work/site-whole")

start_site "$work/site-first" "$pages" "$sections" "$port"
write_settings "$work/crash" "$threads"
VORRABINE_CONFIG_HOME=$work/crash/config "$program" -q "$site_url" 2>"$work/crash/log-first" >/dev/null &
crawler=$!
until [ "$(cat "$work/site-first/port.served" 2>/dev/null || echo 0)" -ge $((pages / 2)) ]; do
    sleep 0.1
done
kill -9 "$crawler"
wait "$crawler" 2>/dev/null || true
stop_site
first=$(requests_of "$work/site-first")

start_site "$work/site-second" "$pages" "$sections" "$port"
VORRABINE_CONFIG_HOME=$work/crash/config "$program" -q "$site_url" 2>"$work/crash/log-second" >/dev/null || true
stop_site
second=$(requests_of "$work/site-second")

left=$((total - first))
echo "links of the whole site (requests of an uninterrupted crawl): $total"
echo "requests before the kill: $first; after it: $second; links left: $left"
echo "requested again: $((second - left)) ($(echo "scale=3; 100 * ($second - $left) / $first" | bc)% of those done)"
grep -h "Continuing" "$work/crash/log-second" || echo "the second run did not continue"
# The shortcut names the folder it lies in, and the index lists files in the order they
# were written: the one is left out, the other compared as a set. The page-link list names
# each copy's times and inode, and a hash of each target's path in its folder, which differ
# between any two crawls: it is compared without them.
unstamped() { sed -E -e 's/^(P\t[^\t]*)\t.*/\1/' -e 's/^(L\t[^\t]*\tF)[0-9a-f]+/\1/' "$1"; }
if diff -r --exclude=vorrabine_state --exclude=vorrabine_partial.txt --exclude='*.url' \
        --exclude=vorrabine_index.txt --exclude=vorrabine_page_links.txt "$work/whole/sites" "$work/crash/sites" >"$work/diff" \
    && diff <(sort "$work/whole/sites/vorrabine_index.txt") <(sort "$work/crash/sites/vorrabine_index.txt") >>"$work/diff" \
    && diff <(unstamped "$work/whole/sites/vorrabine_page_links.txt") \
        <(unstamped "$work/crash/sites/vorrabine_page_links.txt") >>"$work/diff"; then
    echo "the copies are equal file for file ($(find "$work/whole/sites" -type f | wc -l) files)"
else
    echo "the copies differ in $(grep -c '' "$work/diff") lines of diff output:"
    head -20 "$work/diff"
fi
