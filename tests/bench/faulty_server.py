#!/usr/bin/env python3
"""A server that goes wrong in the ways real servers do, one way per path.
   faulty_server.py PORT [--tls CERT KEY]
/ok/           a page and one linked page          /missing/  404
/basic/        401 asking for Basic                /digest/   401 asking for Digest
/loop/         302 to itself                       /pingpong/ two links redirecting to each other
/somefail/     a page whose one link is a 404      /flaky/    a page whose link answers 502 once
/trickle/      a page linking a file sent at one byte a second
/bomb/         a page linking 200 MB of zeros sent gzip-coded (about 200 KB)
/big/          a page linking a 2 MB file (for a small disk)
/silent/       reads the request and never answers"""
import socketserver, ssl, sys, threading, time, zlib
from http.server import BaseHTTPRequestHandler, HTTPServer

flaky_seen = set()
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def page(self, body, status=200, headers=()):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def redirect(self, to):
        self.page("", 302, [("Location", to)])

    def do_HEAD(self):
        self.do_GET()

    def do_GET(self):
        p = self.path
        if p == "/robots.txt":
            return self.page("", 404)
        if p == "/ok/":
            return self.page('<html><body><a href="a.html">a</a></body></html>')
        if p == "/ok/a.html":
            return self.page("<html><body>a</body></html>")
        if p.startswith("/missing/"):
            return self.page("<html>not here</html>", 404)
        if p.startswith("/basic/"):
            return self.page("", 401, [("WWW-Authenticate", 'Basic realm="r"')])
        if p.startswith("/digest/"):
            return self.page("", 401, [("WWW-Authenticate", 'Digest realm="r", nonce="n1", qop="auth"')])
        if p.startswith("/loop/"):
            return self.redirect("/loop/")
        if p == "/pingpong/":
            return self.page('<html><body><a href="ping.html">1</a><a href="pong.html">2</a></body></html>')
        if p == "/pingpong/ping.html":
            return self.redirect("/pingpong/pong.html")
        if p == "/pingpong/pong.html":
            return self.redirect("/pingpong/ping.html")
        if p == "/somefail/":
            return self.page('<html><body><a href="gone.html">x</a><a href="here.html">y</a></body></html>')
        if p == "/somefail/here.html":
            return self.page("<html>here</html>")
        if p == "/flaky/":
            return self.page('<html><body><a href="once.html">x</a></body></html>')
        if p == "/flaky/once.html":
            with lock:
                first = (self.server.server_port, p) not in flaky_seen
                flaky_seen.add((self.server.server_port, p))
            return self.page("<html>bad gateway</html>", 502) if first else self.page("<html>once</html>")
        if p == "/trickle/":
            return self.page('<html><body><a href="slow.bin">x</a></body></html>')
        if p == "/trickle/slow.bin":
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", "100000")
            self.end_headers()
            try:
                for _ in range(100000):
                    self.wfile.write(b"x")
                    self.wfile.flush()
                    time.sleep(1)
            except OSError:
                pass
            return
        if p == "/bomb/":
            return self.page('<html><body><a href="zeros.bin">x</a></body></html>')
        if p == "/bomb/zeros.bin":
            coder = zlib.compressobj(9, zlib.DEFLATED, 31)
            block = bytes(1 << 20)
            body = b"".join(coder.compress(block) for _ in range(200)) + coder.flush()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                self.wfile.write(body)
            except OSError:
                pass
            return
        if p == "/big/":
            return self.page('<html><body><a href="big.bin">x</a></body></html>')
        if p == "/big/big.bin":
            data = b"b" * (2 << 20)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        if p.startswith("/silent/"):
            time.sleep(3600)
            return
        self.page("<html>no such case</html>", 404)


class Server(socketserver.ThreadingMixIn, HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


if __name__ == "__main__":
    server = Server(("127.0.0.1", int(sys.argv[1])), Handler)
    if len(sys.argv) > 2 and sys.argv[2] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[3], sys.argv[4])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()
