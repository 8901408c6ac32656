#!/usr/bin/env bash
# Does a real replay tool open our web archive package? The demo site, served by nginx on
# 127.0.0.1, is crawled with `vorrabine -q --wacz`; the replay web app of the npm package
# `replaywebpage` (fetched once into a temporary folder, never installed system-wide) is
# served with the package by a second nginx, and headless chromium opens three pages of the
# crawl in it and saves a screenshot of each in OUT (default /tmp/vorrabine-replay-check). Look at them:
# each should show the page replayed, with its style sheet and pictures. Chromium resolves
# no name but 127.0.0.1, so nothing of the run leaves the machine but the npm download.
#   tests/bench/replay_check.sh [OUT]
#   VORRABINE_PROGRAM=build/app/vorrabine tests/bench/replay_check.sh /tmp/shots
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx chromium unzip
command -v npm >/dev/null || install_missing npm

bench_program
out=$(realpath -m "${1:-${TMPDIR:-/tmp}/vorrabine-replay-check}")
mkdir -p "$out"

work=$(mktemp -d)
chmod 755 "$work" # the replay app is read by nginx's worker user
stop_servers() {
    local pid
    for pid in "$work"/site/nginx/nginx.pid "$work"/app/nginx/nginx.pid; do
        [ -f "$pid" ] && kill "$(cat "$pid")" 2>/dev/null
    done
    rm -rf "$work"
}
trap stop_servers EXIT

# The site and its crawl.
serve_site "$PWD/tests/fixtures/demo_site" "$work/site"
site="http://127.0.0.1:$port"
mkdir -p "$work/crawl/config/Tallmoor"
printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\n' "$work/crawl/sites" \
    > "$work/crawl/config/Tallmoor/current_user.ini"
VORRABINE_CONFIG_HOME=$work/crawl/config "$program" -q --wacz "$work/crawl/site.wacz" "$site/index.html" \
    > "$work/crawl/log" 2>&1 || { cat "$work/crawl/log"; exit 1; }
echo "package: $(du -k "$work/crawl/site.wacz" | cut -f1) KB, $(unzip -Z1 "$work/crawl/site.wacz" | tr '\n' ' ')"

# The replay app: ui.js beside the pages, and again beside its service worker under replay/
# (its scope), where the page the worker serves for the replay frame loads it from.
app=$work/app/root
mkdir -p "$app/replay" "$work/npm"
(cd "$work/npm" && npm pack --silent replaywebpage > name && tar xzf "$(cat name)")
cp "$work/npm/package/ui.js" "$app/"
cp "$work/npm/package/ui.js" "$app/replay/"
cp "$work/npm/package/sw.js" "$app/replay/"
cp "$work/crawl/site.wacz" "$app/site.wacz"
echo "replay app: replaywebpage $(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["version"])' "$work/npm/package/package.json")"

pages=(index.html guide/ about.html)
for i in "${!pages[@]}"; do
    cat > "$app/page$i.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><script src="ui.js"></script>
<style>html, body, replay-web-page { margin: 0; width: 100%; height: 100%; display: block; }</style></head>
<body><replay-web-page source="site.wacz" url="$site/${pages[$i]}" embed="replayonly"></replay-web-page></body></html>
HTML
done
serve_site "$app" "$work/app"
app_url="http://127.0.0.1:$port"

args=()
for i in "${!pages[@]}"; do
    args+=("$app_url/page$i.html" "$out/page$i.png")
done
timeout 300 python3 tests/bench/replay_screenshots.py "$work/chromium" "${args[@]}"
