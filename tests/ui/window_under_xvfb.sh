#!/usr/bin/env bash
# Starts the real program on a private X server, types the address of a local test site
# into the URL box, presses Enter, waits for the crawl to complete and takes a screenshot
# of the whole screen, or of the program's window alone with "window" after the file name.
#   window_under_xvfb.sh PROGRAM SITE_FOLDER SCREENSHOT [window]
set -euo pipefail
program=$1
site=$2
screenshot=$3
area=${4:-root}

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    [ -f "$work/program.log" ] && sed 's/^/program: /' "$work/program.log" >&2
    exit 1
}

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# An X server that another one's leftovers keep from answering is started again.
for attempt in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    pids+=($!)
    wait_for 100 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
    wait_for 50 xdotool getdisplaygeometry && break
    [ "$attempt" = 3 ] && fail "Xvfb does not answer on $DISPLAY"
    kill "${pids[-1]}" 2>/dev/null || true
done
export QT_QPA_PLATFORM=xcb

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site" >/dev/null 2>&1 &
pids+=($!)
wait_for 100 python3 -c "import socket; socket.create_connection(('127.0.0.1', $port), 0.1)" ||
    fail "the test site did not start"

# Settings of this run only; the first-run notices count as shown.
export VORRABINE_CONFIG_HOME="$work/config" HOME="$work" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$VORRABINE_CONFIG_HOME/Tallmoor" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nLog%%20File=%s\nShown%%20Disclaimer=dword:7fffffff\nWorker%%20Pause=dword:00000000\n' \
    "$work/sites" "$work/vorrabine.log" >"$VORRABINE_CONFIG_HOME/Tallmoor/current_user.ini"

"$program" >"$work/program.log" 2>&1 &
pids+=($!)
wait_for 200 xdotool search --onlyvisible --name 'Vorrabine$' || fail "no window appeared"
window=$(xdotool search --onlyvisible --name 'Vorrabine$' | head -1)
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate "$window" 2>/dev/null || true
sleep 0.5

# Alt+A puts the focus in the URL box.
xdotool key --clearmodifiers alt+a
xdotool type --delay 10 "http://127.0.0.1:$port/"
xdotool key Return

wait_for 600 grep -q "Download complete" "$work/vorrabine.log" || fail "the crawl did not complete"
# The status bar and the views catch up within their timers.
sleep 1
if [ "$area" = window ]; then area=$window; fi
import -window "$area" "$screenshot" || fail "no screenshot"
[ -f "$work/sites/127.0.0.1+$port/index.html" ] || fail "the site was not saved"
echo "screenshot: $screenshot"
