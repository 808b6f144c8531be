# SPDX-License-Identifier: MIT
"""A Chrome DevTools protocol session with the program's main page, over the test's namespace."""
import itertools
import json
import time

import websocket

from .waiting import wait_for


class DevTools:
    """A Chrome DevTools protocol session with the app's main page, over the namespace."""

    def __init__(self, netns, port):
        self.netns = netns
        self.port = port
        self.ws = None
        self.ids = itertools.count(1)

    def _http_json(self, path):
        sock = self.netns.connect(self.port, timeout=5)
        try:
            sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n"
                         "Connection: close\r\n\r\n".encode())
            data = b""
            while b"\r\n\r\n" not in data and (chunk := sock.recv(65536)):
                data += chunk
            head, body = data.split(b"\r\n\r\n", 1)
            length = int(next(line.split(b":", 1)[1] for line in head.split(b"\r\n")
                              if line.lower().startswith(b"content-length:")))
            while len(body) < length and (chunk := sock.recv(65536)):
                body += chunk
        finally:
            sock.close()
        return json.loads(body)

    def targets(self):
        # Pages of the program's own that are never shown: a hidden developer tools front end (the live
        # colour scheme), and the reachability check behind a proxy auto-configuration, which until its load
        # commits is a second page on about:blank, then no choice.
        pages = [t for t in self._http_json("/json")
                 if t.get("type") == "page" and not t.get("url", "").startswith("devtools://")
                 and not t.get("url", "").endswith("#reachability")]
        return [t for t in pages if t.get("url") != "about:blank"] if len(pages) > 1 else pages

    def attach(self, timeout=60):
        def first_page():
            try:
                return self.targets()
            except (OSError, ValueError, IndexError):
                return None
        target = wait_for(first_page, timeout, interval=0.3, message="a DevTools page target")[0]
        sock = self.netns.connect(self.port, timeout=10)
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], socket=sock, timeout=60)
        return self

    # While a navigation takes the page to another site, newer engines (Qt WebEngine 6.8) refuse page
    # commands with this answer until the new document commits, a fraction of a second later, on the
    # same target and session. A refused command has not run, so it is sent again.
    BETWEEN_DOCUMENTS = "Not attached to an active page"

    def call(self, method, timeout=60, **params):
        deadline = time.monotonic() + timeout
        while True:
            error, result = self._call_once(method, timeout, params)
            if error is None:
                return result
            if error.get("message") != self.BETWEEN_DOCUMENTS or time.monotonic() > deadline:
                raise RuntimeError(f"{method}: {error}")
            time.sleep(0.05)

    def _call_once(self, method, timeout, params):
        """(error, None) or (None, result) of one command."""
        message_id = next(self.ids)
        self.ws.settimeout(timeout)
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == message_id:
                return reply.get("error"), reply.get("result")

    def current_url(self):
        """The address of the current history entry (stays the requested one on error pages)."""
        history = self.call("Page.getNavigationHistory")
        entries, index = history["entries"], history["currentIndex"]
        return entries[index]["url"] if 0 <= index < len(entries) else ""

    def navigate(self, url):
        return self.call("Page.navigate", url=url)

    def evaluate(self, expression, await_promise=True, timeout=60):
        """Evaluates in the page; returns ("ok", value) or ("error", message) for a thrown/rejected value."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression,
                           awaitPromise=await_promise, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            exception = details.get("exception", {})
            message = exception.get("value", exception.get("description", details.get("text")))
            return "error", message
        return "ok", result["result"].get("value")

    def close(self):
        if self.ws:
            self.ws.close()

