#!/usr/bin/env python3
"""Loads pages one after another in the renderer program, as a browser would, and prints
the seconds it took. The renderer gets each page's body as the server sends it, the same
limits as a crawl, and the same engine.
    render_driver.py RENDERER URL..."""
import os
import socket
import struct
import subprocess
import sys
import time
import urllib.request


def field(tag, value):
    if isinstance(value, int):
        value = struct.pack(">I", value)
    elif isinstance(value, str):
        value = value.encode()
    return bytes([tag]) + struct.pack(">I", len(value)) + value


def receive(sock, size):
    data = b""
    while len(data) < size:
        more = sock.recv(size - len(data))
        if not more:
            raise SystemExit("the renderer stopped")
        data += more
    return data


ours, theirs = socket.socketpair()
channel = theirs.fileno()
renderer = subprocess.Popen([sys.argv[1]], close_fds=False, preexec_fn=lambda: os.dup2(channel, 3),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
theirs.close()
started = time.time()
for url in sys.argv[2:]:
    body = urllib.request.urlopen(url).read()
    payload = field(1, url) + field(2, body) + field(5, 20) + field(6, 15000) + field(7, 500)
    ours.sendall(struct.pack(">I", len(payload)) + payload)
    receive(ours, struct.unpack(">I", receive(ours, 4))[0])
print("%.2f" % (time.time() - started))
renderer.kill()
