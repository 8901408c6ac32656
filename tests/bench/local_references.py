#!/usr/bin/env python3
"""Counts the local references of a saved site as a browser opens them from disk.
   local_references.py SITE-FOLDER
prints "local references N, unresolved M, to the live site L": href and src values of every
.html file, without their query or fragment; a reference that names no file is unresolved,
one that starts with http://127.0.0.1 leads to the live (test) site."""
import os, re, sys, urllib.parse

root = sys.argv[1]
broken = live = refs = 0
attr = re.compile(rb'(?:href|src)\s*=\s*"([^"#?]*)', re.I)
for d, _, fs in os.walk(root):
    for f in fs:
        if not f.endswith(".html"):
            continue
        for m in attr.finditer(open(os.path.join(d, f), "rb").read()):
            ref = m.group(1).decode("latin-1")
            if ref.startswith("http://127.0.0.1"):
                live += 1
            if not ref or re.match(r"^[a-z]+:", ref):
                continue
            refs += 1
            if not os.path.exists(os.path.join(d, urllib.parse.unquote(ref))):
                broken += 1
print(f"local references {refs}, unresolved {broken}, to the live site {live}")
