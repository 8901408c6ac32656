#!/usr/bin/env bash
# Crawls the HTML documentation of Debian's python3.11-doc package served by nginx on
# 127.0.0.1, with `vorrabine -q`, and reports wall time, CPU time and peak memory of each
# run, then checks that every page was saved and every saved reference resolves offline.
#   tests/bench/crawl_bench.sh [runs]        (default 3 runs per configuration)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-3}

source tests/bench/nginx_site.sh
install_missing nginx python3.11-doc time bc

cmake --preset bench >/dev/null
cmake --build build-bench --target vorrabine >/dev/null
program=$PWD/build-bench/app/vorrabine

docs=/usr/share/doc/python3.11/html
work=$(mktemp -d)
trap 'kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
serve_site "$docs" "$work"

run_once() { # pause threads label
    local pause=$1 threads=$2 out=$work/run
    rm -rf "$out"; mkdir -p "$out/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:%08x\n' \
        "$out/sites" "$threads" "$pause" > "$out/config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$out/config /usr/bin/time -f "%e %U %S %M" -o "$out/time" \
        "$program" -q "http://127.0.0.1:$port/index.html" 2>"$out/log" >/dev/null || true
    read -r wall user sys rss < "$out/time"
    echo "$wall $(echo "$user + $sys" | bc) $rss"
}

check_site() {
    local site=$work/run/sites/127.0.0.1+$port
    python3 - "$site" "$docs" <<'PY'
import os, sys
root, docs = sys.argv[1], sys.argv[2]
pages = [os.path.join(d, f) for d, _, fs in os.walk(docs) for f in fs if f.endswith(".html")]
missing = [p for p in pages if not os.path.exists(os.path.join(root, os.path.relpath(p, docs)))]
print(f"pages in the docs: {len(pages)}, not saved: {len(missing)}")
PY
    python3 tests/bench/local_references.py "$site"
}

echo "configuration        wall(s)  cpu(s)  peak RSS(KB)"
for config in "0 2" "50 2"; do
    set -- $config
    for i in $(seq "$runs"); do
        printf "pause=%-3s threads=%s  %s\n" "$1" "$2" "$(run_once "$1" "$2")"
    done
    check_site
    grep -c "^Error\|failed" "$work/run/log" | sed 's/^/error lines in the log: /'
    tail -1 "$work/run/log"
done
