#!/usr/bin/env bash
# Crawls the HTML documentation of Debian's python3.11-doc and postgresql-doc-15 packages
# served by nginx on 127.0.0.1 with `vorrabine -q` and "Save modern page resources" on,
# then checks the copies offline: every local reference in every saved page and style
# sheet resolves to a saved file as a browser reads a file URL, and every saved page has
# a name that opens as a page. Reports the crawl's wall time and the time of the pass that
# points the links of objects not saved at the live site.
#   tests/bench/modern_docs_bench.sh            (VORRABINE_PROGRAM=path to use a built program)
set -euo pipefail
cd "$(dirname "$0")/../.."

source tests/bench/nginx_site.sh
install_missing nginx python3.11-doc postgresql-doc-15 time

bench_program

work=$(mktemp -d)
trap 'for p in "$work"/*/nginx/nginx.pid; do [ -f "$p" ] && kill "$(cat "$p")" 2>/dev/null; done; rm -rf "$work"' EXIT

# Flags: the defaults with information entries on, so that the pass logs its figures.
flags=1425720543

crawl_docs() { # name docs-folder start-page
    local name=$1 docs=$2 start=$3 out=$work/$1
    mkdir -p "$out/config/Tallmoor"
    serve_site "$docs" "$out"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:00000002\nWorker%%20Pause=dword:00000000\nModern%%20Pages=dword:00000001\nFlags=%s\n' \
        "$out/sites" "$flags" > "$out/config/Tallmoor/current_user.ini"
    VORRABINE_CONFIG_HOME=$out/config /usr/bin/time -f "%e" -o "$out/time" \
        "$program" -q "http://127.0.0.1:$port/$start" 2>"$out/log" >/dev/null || true
    kill "$(cat "$out/nginx/nginx.pid")" 2>/dev/null || true
    local pass
    pass=$(grep -o "Links checked in .*" "$out/log" | tail -1)
    echo "== $name: crawl $(cat "$out/time")s; $pass"
    check_copy "$out/sites/127.0.0.1+$port" "$docs"
}

check_copy() {
    python3 - "$1" "$2" <<'PY'
import os, re, sys, urllib.parse
root, docs = sys.argv[1], sys.argv[2]
pages = [os.path.join(d, f) for d, _, fs in os.walk(docs) for f in fs if f.endswith((".html", ".htm"))]
missing = [p for p in pages if not os.path.exists(os.path.join(root, os.path.relpath(p, docs)))]
attr = re.compile(rb'[\s<](href|src|data-src|poster|srcset|data-srcset)\s*=\s*"([^"]*)"', re.I)
url = re.compile(rb'url\(\s*[\'"]?([^\'")]+)[\'"]?\s*\)', re.I)
imp = re.compile(rb'@import\s+"([^"]+)"', re.I)
saved = files = refs = broken = absolute = misnamed = 0
examples = []
for d, _, fs in os.walk(root):
    for f in fs:
        path = os.path.join(d, f)
        if f in ("vorrabine_index.txt", "vorrabine_live_links.txt"):
            continue
        files += 1
        data = open(path, "rb").read()
        head = data[:1024].lower()
        is_page = b"<html" in head or b"<!doctype html" in head
        if is_page:
            saved += 1
            if not f.lower().endswith((".html", ".htm")):
                misnamed += 1
        elif not f.lower().endswith(".css"):
            continue
        found = []
        for m in attr.finditer(data):
            value = m.group(2)
            if m.group(1).lower().endswith(b"srcset"):
                found += [c.strip().split()[0] for c in value.split(b", ") if c.strip()]
            else:
                found.append(value)
        found += [m.group(1) for m in url.finditer(data)] + [m.group(1) for m in imp.finditer(data)]
        for value in found:
            ref = value.decode("latin-1")
            if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", ref):
                absolute += 1
                continue
            ref = re.split(r"[?#]", ref, 1)[0]
            if not ref or ref == "./":
                continue
            refs += 1
            target = os.path.normpath(os.path.join(os.fsencode(d), urllib.parse.unquote_to_bytes(ref)))
            if not os.path.exists(target):
                broken += 1
                if len(examples) < 5:
                    examples.append(f"{os.path.relpath(path, root)}: {ref}")
print(f"pages in the docs: {len(pages)}, not saved: {len(missing)}, files saved: {files}, pages saved: {saved}, "
      f"pages without a page name: {misnamed}, local references: {refs}, unresolved: {broken}, "
      f"URLs left to the live site: {absolute}")
for e in examples:
    print("  unresolved:", e)
PY
}

crawl_docs python /usr/share/doc/python3.11/html index.html
crawl_docs postgresql /usr/share/doc/postgresql-doc-15/html index.html
