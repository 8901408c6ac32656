#!/usr/bin/env bash
# Crawls three corpora served by nginx on 127.0.0.1 with wget2 and with `vorrabine -q`
# in turn (2 connections each, the worker pause at 0) and prints the median wall time,
# CPU time (user + sys) and peak memory of each with Vorrabine's ratios to wget2. The
# corpora: Debian's python3.11-doc and postgresql-doc-15, and a generated site of 2,000
# pages with style sheets and images. Runs alternate between the two programs so that
# the noise of a shared machine falls on both.
#   tests/bench/peer_bench.sh [loopback|delay] [runs] [corpus...]
#       loopback (default): straight to nginx.
#       delay: through a proxy that holds every chunk 10 ms each way (20 ms round
#              trip); reports both against the floor, requests x 20 ms / threads.
#       corpus: python, postgresql, generated (default all three).
#   VORRABINE_PROGRAM=path uses a built program instead of a Release build in build-bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
mode=${1:-loopback}
runs=${2:-3}
shift $(( $# > 2 ? 2 : $# ))
corpora=("$@")
[ ${#corpora[@]} -gt 0 ] || corpora=(python postgresql generated)
case $mode in loopback|delay) ;; *) echo "mode: loopback or delay" >&2; exit 2 ;; esac
threads=2

source tests/bench/nginx_site.sh
install_missing nginx python3.11-doc postgresql-doc-15 wget2 time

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

generate_site() { # root: 20 sections of 100 pages, 20 style sheets, 300 images
    python3 - "$1" <<'PY'
import os, struct, sys, zlib
root = sys.argv[1]
sections, pages, images = 20, 100, 300

def png(seed):
    width, height = 24, 24
    rows = b"".join(b"\0" + bytes((seed * 7 + x * 13 + y * 3) % 256 for x in range(width * 3))
                    for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

os.makedirs(os.path.join(root, "img"))
os.makedirs(os.path.join(root, "css"))
for i in range(images):
    with open(os.path.join(root, "img", f"i{i}.png"), "wb") as f:
        f.write(png(i))
with open(os.path.join(root, "css", "site.css"), "w") as f:
    f.write("body { font-family: sans-serif; background: url(../img/i0.png); }\n"
            + "".join(f".c{k} {{ margin: {k}px; color: #{k:06x}; }}\n" for k in range(200)))
for s in range(sections):
    with open(os.path.join(root, "css", f"s{s}.css"), "w") as f:
        f.write('@import "site.css";\n'
                f"h1 {{ background: url(../img/i{s + 1}.png) no-repeat; }}\n"
                f".note {{ background-image: url('../img/i{s + 100}.png'); }}\n")
text = " ".join(f"Word{k} of the generated text, with <em>some</em> markup." for k in range(40))
def page(title, css, body):
    return (f'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>{title}</title>'
            f'<link rel="stylesheet" href="{css}"></head><body><h1>{title}</h1>{body}'
            f'<p class="note">{text}</p></body></html>\n')
with open(os.path.join(root, "index.html"), "w") as f:
    f.write(page("Generated site", "css/site.css",
                 "<ul>" + "".join(f'<li><a href="s{s}/index.html">Section {s}</a></li>' for s in range(sections)) + "</ul>"))
for s in range(sections):
    folder = os.path.join(root, f"s{s}")
    os.makedirs(folder)
    with open(os.path.join(folder, "index.html"), "w") as f:
        f.write(page(f"Section {s}", f"../css/s{s}.css",
                     '<p><a href="../index.html">Home</a></p><ul>'
                     + "".join(f'<li><a href="p{p}.html">Page {p}</a></li>' for p in range(pages)) + "</ul>"))
    for p in range(pages):
        n = s * pages + p
        body = (f'<p><a href="index.html">Section</a> <a href="p{(p + 1) % pages}.html">Next</a> '
                f'<a href="p{(p - 1) % pages}.html">Previous</a> '
                f'<a href="../s{(s + 1) % sections}/p{p}.html">Across</a></p>'
                f'<img src="../img/i{n % images}.png" alt="one"><img src="../img/i{(n * 7 + 3) % images}.png" alt="two">')
        with open(os.path.join(folder, f"p{p}.html"), "w") as f:
            f.write(page(f"Page {s}.{p}", f"../css/s{s}.css", body))
PY
}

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
    measure "$out.time" wget2 -m -k -p -np --max-threads=$threads -q -P "$out/site" "$url"
}

run_vorrabine() { # out url
    local out=$1 url=$2
    rm -rf "$out"; mkdir -p "$out/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:00000000\n' \
        "$out/site" "$threads" > "$out/config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$out/config measure "$out.time" "$program" -q "$url"
}

bench_corpus() { # name root start-page
    local name=$1 root=$2 start=$3 dir=$work/$1
    mkdir -p "$dir"
    serve_site "$root" "$dir" "" "access_log $dir/access.log;"
    local target=$port
    if [ "$mode" = delay ]; then
        rm -f "$work/proxy_port"
        start_proxy "$target"
        target=$proxy
    fi
    local url="http://127.0.0.1:$target/$start" tool run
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
if mode == "delay":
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
            [ -d "$work/site" ] || generate_site "$work/site"
            bench_corpus generated "$work/site" index.html ;;
        *) echo "unknown corpus: $corpus" >&2; exit 2 ;;
    esac
done
