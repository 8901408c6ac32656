#!/usr/bin/env python3
"""Serves the script-built fixture site (tests/fixtures/script_site) on 127.0.0.1 with an
item catalogue of N items as JSON, and the catalogue app's page for every path under /app/
that is no file, as a history-routing app's server does.
    script_site_server.py PORT ITEMS"""
import http.server
import json
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "script_site")
ITEMS = int(sys.argv[2])


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, *args):
        pass

    def answer(self, body, content_type):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path.split("?")[0]
        item = re.match(r"^/app/data/(\d+)\.json$", path)
        if path == "/app/data/items.json":
            items = [{"id": i, "title": "Item %d title" % i} for i in range(1, ITEMS + 1)]
            return self.answer(json.dumps(items).encode(), "application/json")
        if item:
            n = int(item.group(1))
            return self.answer(json.dumps({"title": "Item %d title" % n, "text": "Item %d text from JSON" % n}).encode(),
                               "application/json")
        local = os.path.normpath(os.path.join(ROOT, path.lstrip("/")))
        if path.startswith("/app/") and not os.path.exists(local):
            with open(os.path.join(ROOT, "app", "index.html"), "rb") as page:
                return self.answer(page.read(), "text/html")
        return super().do_GET()


http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
