#!/usr/bin/env bash
# The cost of the web archive: the HTML manual of Debian's postgresql-doc-15 served by
# nginx (gzip on) on 127.0.0.1 is crawled with `vorrabine -q`, alternately without and with
# `--warc`, RUNS times each. Reports the median wall time, CPU time (user + system) and peak
# resident memory of each, the archive's size and record count, and checks that both
# crawls saved byte-identical copies.
#   tests/bench/web_archive_bench.sh                     (builds build-bench, Release)
#   RUNS=5 VORRABINE_PROGRAM=build/app/vorrabine tests/bench/web_archive_bench.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx postgresql-doc-15 time

bench_program
runs=${RUNS:-3}

docs=/usr/share/doc/postgresql-doc-15/html
work=$(mktemp -d)
trap 'kill "$(cat "$work/nginx/nginx.pid")" 2>/dev/null; rm -rf "$work"' EXIT
serve_site "$docs" "$work" "gzip on; gzip_comp_level 6; gzip_min_length 256; gzip_types text/css text/plain application/javascript image/svg+xml;"

run_once() { # label run
    local out=$work/$1-$2
    mkdir -p "$out/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:%08x\n' \
        "$out/sites" 2 0 > "$out/config/Tallmoor/current_user.ini"
    local archive=()
    [ "$1" = on ] && archive=(--warc "$out/manual.warc.gz")
    VORRABINE_CONFIG_HOME=$out/config /usr/bin/time -f "%e %U %S %M" -o "$out/time" \
        "$program" -q "${archive[@]}" "http://127.0.0.1:$port/index.html" 2>"$out/log" >/dev/null || true
    # wall, CPU seconds, peak RSS in KB
    tail -1 "$out/time" | awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' >> "$work/$1.times"
}

for run in $(seq 1 "$runs"); do
    run_once off "$run"
    run_once on "$run"
done

echo "each run (wall s, cpu s, peak KB), off | on:"
paste -d'|' "$work/off.times" "$work/on.times" | sed 's/^/  /'
median() { # file column
    sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
for label in off on; do
    printf "archive %-3s  wall %6ss  cpu %6ss  peak rss %7s KB   (median of %d)\n" "$label" \
        "$(median "$work/$label.times" 1)" "$(median "$work/$label.times" 2)" "$(median "$work/$label.times" 3)" "$runs"
done
python3 - "$work" <<'PY'
import sys
w = sys.argv[1]
def med(label, col):
    values = sorted(float(line.split()[col]) for line in open(f"{w}/{label}.times"))
    return values[(len(values) - 1) // 2]
for name, col, unit in (("wall", 0, "%"), ("cpu", 1, "%")):
    print(f"with the archive: {name} {100 * (med('on', col) / med('off', col) - 1):+.1f}{unit}")
print(f"with the archive: peak rss {(med('on', 2) - med('off', 2)) / 1024:+.2f} MB")
PY

archive=$work/on-1/manual.warc.gz
records=$(python3 -c '
import gzip, sys
count = {}
with gzip.open(sys.argv[1], "rb") as f:
    for line in f:
        if line.startswith(b"WARC-Type: "):
            kind = line[11:].strip().decode()
            count[kind] = count.get(kind, 0) + 1
print(" ".join(f"{k} {v}" for k, v in sorted(count.items())))' "$archive")
echo "archive: $(du -k "$archive" | cut -f1) KB, index $(wc -l < "$work/on-1/manual.cdxj") lines; records: $records"

off=$(echo "$work"/off-1/sites/127.0.0.1*/) on=$(echo "$work"/on-1/sites/127.0.0.1*/)
if diff -r -q "$off" "$on" >/dev/null; then
    echo "saved files: byte-identical with and without the archive"
else
    echo "saved files: DIFFER"; diff -r -q "$off" "$on" | head; exit 1
fi
