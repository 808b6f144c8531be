#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The start-up benchmark's stand-in platform: HTTPS on 127.0.0.1:443 (inside the benchmark's network
namespace) serving one chat page of 200 messages at /chat, the same page for every client.

The page behaves like a live chat client: it keeps the messages' relative times fresh with a one-second
timer and animates a typing indicator while it is visible. On its load event it sends a beacon to
/__loaded; the server prints "loaded <monotonic seconds>" on standard output for every beacon, on the
same clock as the benchmark's (CLOCK_MONOTONIC), and "page <monotonic seconds>" for every request of
the page. Prints "ready" once it listens.

    chat_platform.py --cert server.pem --key server.key
"""
import argparse
import html
import http.server
import random
import ssl
import sys
import time

MESSAGES = 200


def chat_page():
    rng = random.Random(19)  # the same page on every start
    words = ("the build is green again, can you look at the tray menu wording before the release? "
             "I pushed the fix for the reconnect banner and the offline bundle now opens on the chat route "
             "thanks, merging after lunch; the screenshots in the docs folder need a refresh too").split()
    people = ["Ada", "Bruno", "Chiara", "Dmitri", "Esi", "Farid"]
    now = 1_800_000_000
    rows = []
    for i in range(MESSAGES):
        who = people[rng.randrange(len(people))]
        text = " ".join(rng.choice(words) for _ in range(rng.randrange(6, 40)))
        sent = now - (MESSAGES - i) * 97
        rows.append(
            f"<li class='msg{' mine' if who == 'Ada' else ''}'><span class='avatar'>{who[0]}</span>"
            f"<div class='bubble'><b>{html.escape(who)}</b> <time data-sent='{sent}'></time>"
            f"<p>{html.escape(text)}</p></div></li>")
    return f"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Chat</title>
<style>
body {{ margin: 0; font: 14px/1.4 sans-serif; display: flex; height: 100vh; }}
nav {{ width: 240px; background: #23264a; color: #dde; padding: 12px; }}
main {{ flex: 1; display: flex; flex-direction: column; }}
ol {{ flex: 1; overflow-y: auto; margin: 0; padding: 12px; list-style: none; }}
.msg {{ display: flex; gap: 8px; margin: 6px 0; }}
.mine {{ flex-direction: row-reverse; }}
.avatar {{ width: 32px; height: 32px; border-radius: 50%; background: #3b3fb6; color: #fff;
           display: grid; place-items: center; flex: none; }}
.bubble {{ background: #f1f2f8; border-radius: 10px; padding: 6px 10px; max-width: 70%; }}
.bubble p {{ margin: 2px 0 0; }}
time {{ color: #889; font-size: 12px; }}
.typing span {{ display: inline-block; width: 6px; height: 6px; margin: 0 2px; border-radius: 50%;
                background: #889; animation: blink 1.2s infinite; }}
.typing span:nth-child(2) {{ animation-delay: .2s; }} .typing span:nth-child(3) {{ animation-delay: .4s; }}
@keyframes blink {{ 50% {{ opacity: .2; }} }}
textarea {{ margin: 8px 12px 12px; height: 48px; }}
</style></head>
<body><nav><h3>Channels</h3><p># general</p><p># desktop</p><p># release</p></nav>
<main><ol id="messages">{"".join(rows)}</ol>
<div class="typing">&nbsp; Bruno is typing <span></span><span></span><span></span></div>
<textarea placeholder="Message #desktop"></textarea></main>
<script>
const clock = {now};
const started = Date.now();
function refreshTimes() {{
  const at = clock + (Date.now() - started) / 1000;
  for (const t of document.querySelectorAll('time')) {{
    const minutes = Math.round((at - Number(t.dataset.sent)) / 60);
    t.textContent = minutes < 60 ? minutes + ' min ago' : Math.round(minutes / 60) + ' h ago';
  }}
}}
refreshTimes();
setInterval(refreshTimes, 1000);
const list = document.getElementById('messages');
list.scrollTop = list.scrollHeight;
addEventListener('load', () => navigator.sendBeacon('/__loaded'));
</script></body></html>""".encode()


class Handler(http.server.BaseHTTPRequestHandler):
    page = chat_page()

    def do_GET(self):
        if self.path.split("?")[0] != "/chat":
            self.send_error(404)
            return
        print(f"page {time.monotonic():.6f}", flush=True)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Cache-Control", "no-store")
        self.send_header("Content-Length", str(len(self.page)))
        self.end_headers()
        self.wfile.write(self.page)

    def do_POST(self):
        received = time.monotonic()
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path.split("?")[0] == "/__loaded":
            print(f"loaded {received:.6f}", flush=True)
        self.send_response(204)
        self.end_headers()

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=443)
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
