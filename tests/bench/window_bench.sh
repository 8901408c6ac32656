#!/usr/bin/env bash
# Crawls a generated site of about 100,000 links served by nginx on 127.0.0.1, once with
# the main window open and once without any window (no pause), and reports wall time,
# peak memory and the window's longest gap between two ticks of a 10 ms timer, alternating.
#   tests/bench/window_bench.sh [sections] [pages-per-section] [threads] [runs]
#   (default 100 1000 4 2; "20 112" gives a small site of about 2,000 links)
set -euo pipefail
cd "$(dirname "$0")/../.."
sections=${1:-100}
pages=${2:-1000}
threads=${3:-4}
runs=${4:-2}

command -v nginx >/dev/null || {
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends nginx
}
# VORRABINE_BENCH_BUILD names an existing build folder (with VORRABINE_BENCH on) to use
# as it is; otherwise a Release build is made in build-bench.
build=${VORRABINE_BENCH_BUILD:-}
if [ -z "$build" ]; then
    build=build-bench
    cmake --preset bench -B "$build" >/dev/null
fi
cmake --build "$build" --target window_crawl >/dev/null
program=$PWD/$build/tests/bench/window_crawl

work=$(mktemp -d)
chmod 755 "$work" # nginx serves the site as another user
python3 - "$work/site" "$sections" "$pages" <<'PY'
import os, sys
root, sections, pages = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(root)
with open(os.path.join(root, "index.html"), "w") as f:
    f.write("<html><head><title>Generated site</title></head><body>")
    f.write("".join(f'<a href="s{s}/">Section {s}</a>\n' for s in range(sections)))
    f.write("</body></html>")
for s in range(sections):
    folder = os.path.join(root, f"s{s}")
    os.makedirs(folder)
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(f"<html><head><title>Section {s}</title></head><body>")
        f.write("".join(f'<a href="p{p}.html">Page {p}</a>\n' for p in range(pages)))
        f.write("</body></html>")
    for p in range(pages):
        with open(os.path.join(folder, f"p{p}.html"), "w") as f:
            f.write(f"<html><head><title>Page {s}.{p}</title></head><body>leaf</body></html>")
PY
source tests/bench/nginx_site.sh
trap 'kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
serve_site "$work/site" "$work"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# Alternating runs: each run writes the whole site anew, and the disk is still busy with
# the previous run's files when the next one starts.
for _ in $(seq "$runs"); do
    "$program" window "http://127.0.0.1:$port/" "$threads" 2>/dev/null
    "$program" headless "http://127.0.0.1:$port/" "$threads" 2>/dev/null
done
