#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Serves one proxy auto-configuration script over HTTP on a loopback port of the test's namespace,
whatever path is asked for, except that a path starting with /redirect is sent on to /proxy.pac
with a 302. Prints "ready", then each path asked for as "request <path>".

usage: pac_server.py LISTEN_HOST:PORT SCRIPT
"""
import http.server
import sys


def main():
    host, port = sys.argv[1].rsplit(":", 1)
    script = sys.argv[2].encode()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            print(f"request {self.path}", flush=True)
            if self.path.startswith("/redirect"):
                self.send_response(302)
                self.send_header("Location", "/proxy.pac")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            self.send_response(200)
            self.send_header("Content-Type", "application/x-ns-proxy-autoconfig")
            self.send_header("Content-Length", str(len(script)))
            self.end_headers()
            self.wfile.write(script)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer((host, int(port)), Handler)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
