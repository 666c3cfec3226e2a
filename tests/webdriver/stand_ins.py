"""Loopback servers standing in for the web: feeds, sites and the gateway.
Each answers from a table of routes and records the requests it saw."""

import http.server
import json
import socket
import ssl
import struct
import subprocess
import threading
import time
import zlib
from pathlib import Path


class StandIn:
    """Serves routes: {(method, path): handler(body) -> (status, type, bytes)};
    a path with a query that has no route of its own takes the route of the
    path without it. A port other than 0 is taken as soon as it is free; cors
    answers the window's cross-origin requests (the page's origin is the app
    scheme); certificate, a (certificate, key) pair of PEM files, serves
    https."""

    def __init__(self, routes, port=0, cors=False, certificate=None):
        self.routes = routes
        self.requests = []
        # (path, headers) of each request.
        self.request_headers = []
        stand_in = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def answer(self):
                length = int(self.headers.get("Content-Length", 0))
                body = self.rfile.read(length) if length else b""
                stand_in.request_headers.append((self.path, dict(self.headers)))
                stand_in.requests.append((self.command, self.path, body))
                route = (stand_in.routes.get((self.command, self.path))
                         or stand_in.routes.get((self.command, self.path.split("?")[0])))
                status, kind, data = route(body) if route else (404, "text/plain", b"")
                self.send_response(status)
                if cors:
                    self.allow_origin()
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            do_GET = do_POST = do_PUT = answer

            def allow_origin(self):
                self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin", "*"))
                self.send_header("Access-Control-Allow-Methods", "GET, POST, PUT")
                self.send_header("Access-Control-Allow-Headers", "content-type")

            def do_OPTIONS(self):
                self.send_response(204 if cors else 404)
                if cors:
                    self.allow_origin()
                self.send_header("Content-Length", "0")
                self.end_headers()

            def log_message(self, *args):
                pass

        self.server = bound_server(port, Handler)
        scheme = "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*certificate)
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
            scheme = "https"
        self.origin = f"{scheme}://127.0.0.1:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def paths(self, method="GET"):
        return [path for seen, path, _ in self.requests if seen == method]

    def bodies(self, path):
        return [json.loads(body) for _, seen, body in self.requests if seen == path]

    def headers(self, path):
        """The headers of each request for path, in order."""
        return [headers for seen, headers in self.request_headers if seen == path]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class HeldAnswers:
    """Skill requests the gateway answers only once the test lets it."""

    def __init__(self):
        self.waiting = []
        self.lock = threading.Lock()

    def __call__(self, body):
        slot = {"body": json.loads(body), "answer": None, "ready": threading.Event(), "sent": False}
        with self.lock:
            self.waiting.append(slot)
        slot["ready"].wait(180)
        slot["sent"] = True
        return slot["answer"] or (504, "text/plain", b"")

    def count(self):
        with self.lock:
            return len(self.waiting)

    def answer(self, index, value):
        slot = self.waiting[index]
        slot["answer"] = value
        slot["ready"].set()

    def body(self, index):
        """The request index as the gateway received it."""
        return self.waiting[index]["body"]

    def sent(self, index):
        """Whether the answer of request index has left the stand-in."""
        return self.waiting[index]["sent"]

    def release(self):
        for slot in self.waiting:
            slot["ready"].set()


class RefusingPort:
    """A loopback port that refuses every connection until closed. The socket
    is bound but never listens, so nothing else takes the port meanwhile: a
    port merely closed can go to the next server that asks for one, such as
    the window's WebDriver, and the "unreachable" peer then answers."""

    def __init__(self):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.bind(("127.0.0.1", 0))
        self.origin = "http://127.0.0.1:%d" % self.socket.getsockname()[1]

    def close(self):
        self.socket.close()


class LoopbackServer(http.server.ThreadingHTTPServer):
    # A trends refresh connects eight at a time, and more come from the page
    # and the gateway: the default backlog of 5 overflows, and the client's
    # retries after a dropped connection would decide how long a road takes.
    request_queue_size = 128


def bound_server(port, handler, patience=120.0):
    """A server on the loopback port; a fixed port another run holds is
    waited for."""
    deadline = time.monotonic() + patience
    while True:
        try:
            return LoopbackServer(("127.0.0.1", port), handler)
        except OSError:
            if port == 0 or time.monotonic() > deadline:
                raise
            time.sleep(1)


def loopback_certificate(folder):
    """A certificate for 127.0.0.1 made for this run: (certificate, key)."""
    certificate, key = Path(folder) / "loopback-cert.pem", Path(folder) / "loopback-key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", str(key), "-out", str(certificate)], check=True, capture_output=True)
    return str(certificate), str(key)


def page(text):
    return lambda _: (200, "text/html; charset=utf-8", f"<html><body>{text}</body></html>".encode())


def json_answer(value):
    return 200, "application/json", json.dumps(value).encode()


def rss(items):
    entries = "".join(
        f"<item><title>{title}</title><link>{link}</link><description>{description}</description></item>"
        for title, link, description in items)
    text = f'<?xml version="1.0" encoding="UTF-8"?><rss version="2.0"><channel><title>t</title>{entries}</channel></rss>'
    return lambda _: (200, "application/rss+xml", text.encode())


def solid_png(width, height, colour):
    """A PNG of one colour, for images the page can show."""
    row = b"\0" + bytes(colour) * width
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * height))
            + chunk(b"IEND", b""))
