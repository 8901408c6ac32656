#!/usr/bin/env bash
# Crawls four corpora served by nginx on 127.0.0.1 with wget2 and with `vorrabine -q`
# in turn (2 connections each, the worker pause at 0) and prints the median wall time,
# CPU time (user + sys) and peak memory of each with Vorrabine's ratios to wget2. The
# corpora: Debian's python3.11-doc and postgresql-doc-15, and a generated site of 2,000
# pages with style sheets and images (bench_site.py), clean and with the faults of real
# sites (broken links, redirect chains, pages refused by robots.txt, a second host, query
# strings). Runs alternate between the two programs so that the noise of a shared machine
# falls on both.
#   tests/bench/peer_bench.sh [loopback|delay|tls|tls-delay] [runs] [corpus...]
#       loopback (default): straight to nginx.
#       delay: through a proxy that holds every chunk 10 ms each way (20 ms round
#              trip); reports both against the floor, requests x 20 ms / threads.
#       tls: nginx speaks TLS with HTTP/2 offered, under a certificate authority made for
#            the run and trusted by both programs for that run only.
#       tls-delay: TLS with HTTP/2 offered, through the delaying proxy.
#       corpus: python, postgresql, generated, faulty (default all four).
#   VORRABINE_PROGRAM=path uses a built program instead of a Release build in build-bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-loopback}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
corpora=("$@")
[ ${#corpora[@]} -gt 0 ] || corpora=(python postgresql generated faulty)
case $mode in loopback|delay|tls|tls-delay) ;; *) echo "mode: loopback, delay, tls or tls-delay" >&2; exit 2 ;; esac
threads=2

source tests/bench/nginx_site.sh
install_missing nginx python3.11-doc postgresql-doc-15 wget2 time openssl

bench_program

work=$(mktemp -d)
chmod 755 "$work" # nginx serves the generated site as another user
proxy_pid=""
cleanup() {
    [ -z "$proxy_pid" ] || kill "$proxy_pid" 2>/dev/null || true
    for p in "$work"/*/nginx/nginx.pid; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
scheme=http
tls_directives=""
trust=()
if [ "${mode#tls}" != "$mode" ]; then
    make_test_ca "$work/ca"
    export NGINX_LISTEN_OPTIONS="ssl http2" SSL_CERT_FILE=$work/ca/ca.pem
    tls_directives="ssl_certificate $work/ca/server.pem; ssl_certificate_key $work/ca/server.key;"
    scheme=https
fi

# The server's part of the faulty site: /old/ answers 301 to /older/, which answers 302 to
# the page itself.
FAULTY_SITE_NGINX='location /old/ { rewrite ^/old/(.*)$ /older/$1 permanent; }
        location /older/ { rewrite ^/older/(.*)$ /$1 redirect; }'

# start_proxy TARGET-PORT: a TCP proxy on a free port of 127.0.0.1 that delivers every
# chunk 10 ms after it arrived, in each direction, without limiting the rate; sets $proxy.
# It sleeps to each chunk's due time on the monotonic clock, so the delay is exact to
# microseconds rather than rounded up to whole milliseconds by an event loop's timers.
start_proxy() {
    [ -x "$work/delay_proxy" ] \
        || g++ -std=c++20 -O2 -Wall -Wextra -pthread -o "$work/delay_proxy" tests/bench/delay_proxy.cpp
    "$work/delay_proxy" "$1" "$work/proxy_port" 10 &
    proxy_pid=$!
    for _ in $(seq 100); do [ -f "$work/proxy_port" ] && break; sleep 0.05; done
    proxy=$(cat "$work/proxy_port")
}

# measure OUT COMMAND...: runs COMMAND and writes "wall cpu peak-kB" to OUT.
# GNU time forks a small process of its own for the command: a child started from python
# would carry python's own memory as its peak.
measure() { # out command...
    local out=$1; shift
    /usr/bin/time -f "%e %U %S %M" -o "$out.raw" "$@" </dev/null >/dev/null 2>&1 || true
    # The figures are the last line: a first one may say the command's exit status.
    tail -n 1 "$out.raw" | awk '{ printf "%.3f %.3f %d\n", $1, $2 + $3, $4 }' > "$out"
}

run_wget2() { # out url
    local out=$1 url=$2
    rm -rf "$out"; mkdir -p "$out"
    [ "$scheme" != https ] || trust=("--ca-certificate=$work/ca/ca.pem")
    measure "$out.time" wget2 -m -k -p -np --max-threads=$threads -q "${trust[@]}" \
        -P "$out/site" "$url"
}

run_vorrabine() { # out url
    local out=$1 url=$2
    rm -rf "$out"; mkdir -p "$out/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:00000000\n' \
        "$out/site" "$threads" > "$out/config/Tallmoor/current_user.ini"
    [ "$scheme" != https ] || trust=(--ca-certificate "$work/ca/ca.pem")
    VORRABINE_CONFIG_HOME=$out/config measure "$out.time" "$program" -q "${trust[@]}" "$url"
}

bench_corpus() { # name root start-page [server-directives]
    local name=$1 root=$2 start=$3 dir=$work/$1
    mkdir -p "$dir"
    serve_site "$root" "$dir" "" "access_log $dir/access.log; $tls_directives ${4:-}"
    local target=$port
    if [ "${mode%delay}" != "$mode" ]; then
        rm -f "$work/proxy_port"
        start_proxy "$target"
        target=$proxy
    fi
    local url="$scheme://127.0.0.1:$target/$start" tool run
    for run in $(seq "$runs"); do
        for tool in wget2 vorrabine; do
            : > "$dir/access.log"
            "run_$tool" "$dir/$tool" "$url"
            echo "$(cat "$dir/$tool.time") $(wc -l < "$dir/access.log") $(find "$dir/$tool/site" -type f | wc -l)" \
                >> "$dir/$tool.runs"
        done
    done
    kill "$(cat "$dir/nginx/nginx.pid")" 2>/dev/null || true
    if [ -n "$proxy_pid" ]; then kill "$proxy_pid" 2>/dev/null || true; wait "$proxy_pid" 2>/dev/null || true; proxy_pid=""; fi
    python3 - "$name" "$mode" "$threads" "$dir/wget2.runs" "$dir/vorrabine.runs" <<'PY'
import statistics, sys
name, mode, threads = sys.argv[1], sys.argv[2], int(sys.argv[3])
def load(path):
    rows = [list(map(float, line.split())) for line in open(path)]
    return [statistics.median(column) for column in zip(*rows)], rows
(peer, peer_rows), (ours, our_rows) = load(sys.argv[4]), load(sys.argv[5])
print(f"== {name} ({mode}, {threads} threads, median of {len(our_rows)})")
print(f"{'':10} {'wall s':>8} {'cpu s':>8} {'peak MB':>8} {'requests':>9} {'files':>7}")
for label, m in (("wget2", peer), ("vorrabine", ours)):
    print(f"{label:10} {m[0]:8.2f} {m[1]:8.2f} {m[2] / 1024:8.1f} {m[3]:9.0f} {m[4]:7.0f}")
print(f"{'ratio':10} {ours[0] / peer[0]:8.2f} {ours[1] / peer[1]:8.2f} {ours[2] / peer[2]:8.2f}")
if mode.endswith("delay"):
    for label, m in (("wget2", peer), ("vorrabine", ours)):
        floor = m[3] * 0.020 / threads
        print(f"{label:10} floor {floor:.2f} s ({m[3]:.0f} requests x 20 ms / {threads}), wall / floor {m[0] / floor:.2f}")
for label, rows in (("wget2", peer_rows), ("vorrabine", our_rows)):
    print(f"  {label} runs (wall cpu peak-kB requests files): " + "; ".join(" ".join(f"{v:g}" for v in r) for r in rows))
PY
}

for corpus in "${corpora[@]}"; do
    case $corpus in
        python) bench_corpus python /usr/share/doc/python3.11/html index.html ;;
        postgresql) bench_corpus postgresql /usr/share/doc/postgresql-doc-15/html index.html ;;
        generated)
            [ -d "$work/site" ] || python3 tests/bench/bench_site.py "$work/site"
            bench_corpus generated "$work/site" index.html ;;
        faulty)
            [ -d "$work/faulty-site" ] || python3 tests/bench/bench_site.py "$work/faulty-site" --faults
            bench_corpus faulty "$work/faulty-site" index.html "$FAULTY_SITE_NGINX" ;;
        *) echo "unknown corpus: $corpus" >&2; exit 2 ;;
    esac
done
