#!/usr/bin/env bash
# Runs `vorrabine -q` and wget2 (recursive, 2 threads) against servers that go wrong (see
# faulty_server.py), a save folder that is read-only or too small, and hosts that cannot be
# reached, and prints a Markdown table: each case with each program's exit status and the
# line of its log that tells what happened. Needs root for the small file systems (tmpfs);
# without it those two rows are left out.
#   tests/bench/failure_table.sh
#   VORRABINE_PROGRAM=path uses a built program instead of a Release build in build-bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/bench/nginx_site.sh
install_missing wget2 openssl
bench_program

work=$(mktemp -d)
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
http=$(free_port)
tls=$(free_port)
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
python3 tests/bench/faulty_server.py "$http" & plain_pid=$!
python3 tests/bench/faulty_server.py "$tls" --tls "$work/cert.pem" "$work/key.pem" & tls_pid=$!
cleanup() {
    kill "$plain_pid" "$tls_pid" 2>/dev/null || true
    for m in "$work"/mnt-*; do umount "$m" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
sleep 1
closed=$(free_port)

# The line of a log that says what went wrong, or else its last line.
telling_line() {
    local line
    line=$(grep -E -i "status|error|fail|denied|refused|loop|cannot|could not|unable|too slow|larger|no space|read-only|certificate|timed? ?out|retrying|warning|404|401|502|resolve" "$1" \
        | grep -v -E "links processed|^Downloaded:|^Adding URL|robots.txt\]$" | tail -1 || true)
    [ -n "$line" ] || line=$(tail -1 "$1")
    line=${line//|/\\|}
    printf '%s' "${line:0:150}"
}

# run_case LABEL URL [FOLDER-KIND]: FOLDER-KIND "ro" or "small" mounts a tmpfs as the save folder.
run_case() {
    local label=$1 url=$2 kind=${3:-} n
    n=$((++case_number))
    local dir=$work/mnt-$n
    mkdir -p "$dir" "$work/config-$n/Tallmoor"
    case $kind in
        ro) mount -t tmpfs -o ro,size=1m tmpfs "$dir" ;;
        small) mount -t tmpfs -o size=512k tmpfs "$dir" ;;
    esac
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s/v\nThreads=dword:00000002\n' \
        "$dir" > "$work/config-$n/Tallmoor/current_user.ini"
    local vexit=0 wexit=0
    VORRABINE_CONFIG_HOME=$work/config-$n timeout 150 "$program" -q "$url" 2>"$work/v-$n.log" >/dev/null || vexit=$?
    timeout 150 wget2 -r -l inf --no-parent --max-threads=2 --tries=3 -P "$dir/w" "$url" \
        >"$work/w-$n.log" 2>&1 || wexit=$?
    printf '| %s | %s | %s | %s | %s |\n' "$label" "$vexit" "$(telling_line "$work/v-$n.log")" \
        "$wexit" "$(telling_line "$work/w-$n.log")"
}

case_number=0
base=http://127.0.0.1:$http
echo "| case | vorrabine | its log | wget2 | its log |"
echo "|---|---|---|---|---|"
run_case "all good" "$base/ok/"
run_case "root 404" "$base/missing/"
run_case "root 401 (Basic)" "$base/basic/"
run_case "root 401 (Digest)" "$base/digest/"
run_case "redirect loop" "$base/loop/"
run_case "two links redirecting to each other" "$base/pingpong/"
run_case "one link 404" "$base/somefail/"
run_case "one link 502 once" "$base/flaky/"
run_case "untrusted certificate" "https://127.0.0.1:$tls/ok/"
run_case "unresolvable host" "http://no-such-host.invalid/"
run_case "connection refused" "http://127.0.0.1:$closed/"
run_case "gzip bomb (200 MB of zeros)" "$base/bomb/"
if [ "$(id -u)" -eq 0 ]; then
    run_case "read-only save folder" "$base/ok/" ro
    run_case "full disk (512 KB for 2 MB)" "$base/big/" small
fi
run_case "one byte a second (cut at 150 s)" "$base/trickle/"
run_case "server that never answers (cut at 150 s)" "$base/silent/"
