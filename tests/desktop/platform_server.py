#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for the live platform: HTTPS on 127.0.0.1:443 inside a test's network namespace.

Modes:
  serve   answers every GET with a small HTML page whose title names the host and path. A query
          "delay=S" holds the answer back S seconds (at most 30) and marks it not to be stored, so
          that going back to the page loads it again, slowly.
          Besides pages: "/__download?name=N&size=S" answers S bytes (download_bytes) as an
          attachment named N; "/__broken?name=N&size=S" promises S bytes, sends half of them and
          breaks the connection, until "/__mend?name=N" is asked for, from then on it sends
          them all; "/__slow?name=N&size=S" sends half at once and the rest after 60 s;
          "/__stall?name=N&size=S" does the same, but answers a request for a range at once (a
          server that came back); "/__scripted?name=N&size=S" answers as "/__plan?name=N&answers=A,B"
          set: each request takes the next answer of the list (the last one stays), one of "break"
          (half, then the connection breaks), "short" (a twentieth, then it breaks), "stall" (a
          twentieth, the rest after 60 s), "forbid" (403) and "whole";
          "/__redirect?to=URL" redirects (302) to URL.
  silent  listens with a full accept queue and never accepts, so further connects time out.
  502     answers every GET with "502 Bad Gateway" and a short page, as a failing gateway does.
  reset   accepts connections and resets each at once, before TLS begins.
Prints "ready" on standard output once it listens.
"""
import argparse
import html
import http.server
import json
import socket
import ssl
import struct
import sys
import time
import urllib.parse


def download_bytes(size):
    """The bytes of a download of this size: every byte value, repeated."""
    return bytes(i % 256 for i in range(size))


class Handler(http.server.BaseHTTPRequestHandler):
    reports = []
    mended = set()
    plans = {}

    def answer(self, content_type, body, store=True):
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        if not store:
            self.send_header("Cache-Control", "no-store")
            self.send_header("Access-Control-Allow-Origin", "*")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        address = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(address.query)
        if address.path == "/__report":
            Handler.reports.extend(query.get("text", []))
            return self.answer("text/plain", b"kept", store=False)
        if address.path == "/__reports":
            return self.answer("application/json", json.dumps(Handler.reports).encode(), store=False)
        if address.path == "/__mend":
            Handler.mended.update(query.get("name", []))
            return self.answer("text/plain", b"mended", store=False)
        if address.path == "/__plan":
            Handler.plans[query["name"][0]] = query["answers"][0].split(",")
            return self.answer("text/plain", b"planned", store=False)
        if address.path == "/__scripted":
            plan = Handler.plans.get(query.get("name", ["download.bin"])[0], ["whole"])
            answer = plan.pop(0) if len(plan) > 1 else plan[0]
            Handler.reports.append(f"{answer} {self.headers.get('Range', '')}".strip())
            if answer == "forbid":
                return self.forbidden()
            return self.attachment(query, broken=answer in ("break", "short"), slow=answer == "stall",
                                   share=20 if answer in ("short", "stall") else 2)
        if address.path == "/__stall":
            return self.attachment(query, broken=False, slow=not self.headers.get("Range"))
        if address.path in ("/__download", "/__broken", "/__slow"):
            broken = address.path == "/__broken" and query.get("name", ["download.bin"])[0] not in Handler.mended
            return self.attachment(query, broken=broken, slow=address.path == "/__slow")
        if address.path == "/__redirect":
            self.send_response(302)
            self.send_header("Location", query["to"][0])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        delay = min(float(query.get("delay", ["0"])[0]), 30.0)
        if delay > 0:
            time.sleep(delay)
        host = self.headers.get("Host", "")
        body = (
            "<!doctype html><html><head><meta charset='utf-8'>"
            f"<title>{html.escape(host + self.path)}</title></head>"
            f"<body><h1>Stand-in platform</h1><p>{html.escape(host + self.path)}</p>"
            + "".join(query.get("body", [])) + "</body></html>"
        ).encode()
        self.answer("text/html; charset=utf-8", body, store=delay <= 0)

    def forbidden(self):
        body = b"forbidden"
        self.send_response(403)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def attachment(self, query, broken, slow, share=2):
        name = query.get("name", ["download.bin"])[0]
        body = download_bytes(int(query.get("size", ["1000"])[0]))
        # A strong validator and byte ranges, as file servers give: an engine can continue a broken
        # download instead of starting it again.
        etag = f'"{name}-{len(body)}"'
        start = 0
        wanted = self.headers.get("Range", "")
        if wanted.startswith("bytes=") and wanted.endswith("-") and self.headers.get("If-Range", etag) == etag:
            start = min(int(wanted[6:-1] or 0), len(body))
        self.send_response(206 if start else 200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", f'attachment; filename="{name}"')
        self.send_header("ETag", etag)
        self.send_header("Accept-Ranges", "bytes")
        if start:
            self.send_header("Content-Range", f"bytes {start}-{len(body) - 1}/{len(body)}")
        body = body[start:]
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not broken and not slow:
            self.wfile.write(body)
            return
        if slow:
            self.wfile.write(body[: len(body) // share])
            self.wfile.flush()
            time.sleep(60)
            self.wfile.write(body[len(body) // share:])
            return
        self.wfile.write(body[: len(body) // share])
        self.wfile.flush()
        time.sleep(1 if share == 2 else 3)  # the download is under way, its partial file written
        self.connection.shutdown(socket.SHUT_RDWR)
        self.close_connection = True

    def log_message(self, *args):
        pass


class BadGateway(Handler):
    def do_GET(self):
        body = b"<!doctype html><title>502 Bad Gateway</title><h1>502 Bad Gateway</h1>"
        self.send_response(502)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(args, handler=Handler):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = http.server.ThreadingHTTPServer((args.host, args.port), handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


def silent(args):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(0)
    # Fill the one queue slot; the kernel then drops further SYNs.
    fillers = []
    for _ in range(2):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        s.setblocking(False)
        s.connect_ex((args.host, args.port))
        fillers.append(s)
    time.sleep(0.2)
    print("ready", flush=True)
    while True:
        time.sleep(3600)


def reset(args):
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(16)
    print("ready", flush=True)
    while True:
        connection, _ = listener.accept()
        # A zero linger time makes close() send a reset instead of a normal end.
        connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["serve", "silent", "502", "reset"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=443)
    args = parser.parse_args()
    modes = {"serve": serve, "silent": silent, "502": lambda a: serve(a, BadGateway), "reset": reset}
    modes[args.mode](args)


if __name__ == "__main__":
    sys.exit(main())
