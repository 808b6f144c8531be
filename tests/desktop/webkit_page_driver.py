# SPDX-License-Identifier: MIT
"""A session with a WebKit view through the engine's inspector HTTP server, with the methods the tests
use on the Qt engine's DevTools client (conftest.DevTools): attach, call, evaluate, navigate, current_url,
close.

The UI process serves it when started with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT: GET / is an HTML
list of the inspectable views, each with a WebSocket at /socket/C/T/WebPage. That socket speaks WebKit's
inspector protocol through the Target domain: the view announces its page target (Target.targetCreated),
commands for the page go wrapped in Target.sendMessageToTarget and their replies come back in
Target.dispatchMessageFromTarget events. A navigation to another site may move the page to a new web
process: a provisional target is announced, then Target.didCommitProvisionalTarget names the one that
carries the page from then on. One client per view.
"""
import html
import itertools
import json
import re
import time

import websocket

from conftest import wait_for


class InspectorError(RuntimeError):
    pass


class WebKitInspector:
    """A session with the first inspectable view of the inspector server on port, over netns."""

    _TARGET = re.compile(r'<div class="targetname">(.*?)</div><div class="targeturl">(.*?)</div>.*?'
                         r"window\.location\.host \+ '(/socket/\d+/\d+/WebPage)'", re.S)

    def __init__(self, netns, port):
        self.netns = netns
        self.port = port
        self.ws = None
        self.ids = itertools.count(1)
        self.page = None  # the target that carries the page now
        self._replies = {}  # inner id -> reply, read while waiting for another

    def _get(self, path):
        sock = self.netns.connect(self.port, timeout=5)
        try:
            sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\nConnection: close\r\n\r\n".encode())
            data = b""
            while chunk := sock.recv(65536):
                data += chunk
        finally:
            sock.close()
        head, _, body = data.partition(b"\r\n\r\n")
        if not head.startswith(b"HTTP/1.1 200"):
            status = head.split(b"\r\n", 1)[0].decode(errors="replace")
            raise InspectorError(f"GET {path}: {status}")
        return body.decode(errors="replace")

    def targets(self):
        """[{"title", "url", "path"}] of the views the server lists."""
        return [{"title": html.unescape(title), "url": html.unescape(url), "path": path}
                for title, url, path in self._TARGET.findall(self._get("/"))]

    def attach(self, timeout=60):
        def first_view():
            try:
                return self.targets()
            except (OSError, InspectorError):
                return None
        view = wait_for(first_view, timeout, interval=0.3, message="an inspectable WebKit view")[0]
        sock = self.netns.connect(self.port, timeout=10)
        self.ws = websocket.create_connection(f"ws://127.0.0.1:{self.port}{view['path']}", socket=sock,
                                              timeout=60)
        wait_for(lambda: self._pump(0.2) or self.page, timeout, interval=0, message="the view's page target")
        return self

    def _pump(self, timeout):
        """Reads one message if one comes within timeout seconds; keeps track of the page's target and
        files command replies. Returns nothing (a poll for wait_for)."""
        self.ws.settimeout(timeout)
        try:
            message = json.loads(self.ws.recv())
        except websocket.WebSocketTimeoutException:
            return None
        method, params = message.get("method"), message.get("params", {})
        if method == "Target.targetCreated":
            info = params["targetInfo"]
            if info.get("type") == "page" and not info.get("isProvisional") and self.page is None:
                self.page = info["targetId"]
        elif method == "Target.didCommitProvisionalTarget":
            self.page = params["newTargetId"]
        elif method == "Target.targetDestroyed" and params.get("targetId") == self.page:
            self.page = None
        elif method == "Target.dispatchMessageFromTarget":
            inner = json.loads(params["message"])
            if "id" in inner:
                self._replies[inner["id"]] = inner
        elif "id" in message and "error" in message:
            self._replies[("outer", message["id"])] = message
        return None

    def call(self, method, timeout=60, **params):
        """The result of one command to the page; raises InspectorError with the engine's error. A
        command whose target went away with a navigation before it answered is sent again to the page's
        next target (whatever it did, if anything, left with the document it ran in)."""
        deadline = time.monotonic() + timeout
        while True:
            wait_for(lambda: self.page or self._pump(0.1), max(deadline - time.monotonic(), 0.1), interval=0,
                     message="the page's target")
            target, inner_id, outer_id = self.page, next(self.ids), next(self.ids)
            self.ws.send(json.dumps({"id": outer_id, "method": "Target.sendMessageToTarget", "params": {
                "targetId": target, "message": json.dumps({"id": inner_id, "method": method, "params": params})}}))
            while inner_id not in self._replies and ("outer", outer_id) not in self._replies:
                if self.page != target:
                    break  # the page moved on: this reply may never come
                if time.monotonic() > deadline:
                    raise InspectorError(f"{method}: no reply within {timeout}s")
                self._pump(0.1)
            reply = self._replies.pop(inner_id, None)
            refused = self._replies.pop(("outer", outer_id), None)
            if reply is not None:
                if "error" in reply:
                    raise InspectorError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            if time.monotonic() > deadline:
                raise InspectorError(f"{method}: {refused['error'] if refused else 'the page went away'}")
            time.sleep(0.05)

    def current_url(self):
        """The address of the page's document."""
        return self._value(self.call("Runtime.evaluate", expression="location.href", returnByValue=True)["result"])

    def navigate(self, url):
        return self.call("Page.navigate", url=url)

    def evaluate(self, expression, await_promise=True, timeout=60):
        """Evaluates in the page; returns ("ok", value) or ("error", message) for a thrown/rejected value.
        WebKit's Runtime.evaluate does not wait for promises: a promise is handed to Runtime.awaitPromise."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression, objectGroup="tests")
        if not result.get("wasThrown") and await_promise and result["result"].get("className") == "Promise":
            result = self.call("Runtime.awaitPromise", timeout=timeout,
                               promiseObjectId=result["result"]["objectId"])
        remote = result["result"]
        if result.get("wasThrown"):
            return "error", remote.get("value", remote.get("description"))
        return "ok", self._value(remote, timeout)

    def _value(self, remote, timeout=60):
        """The JSON value of a remote object (objects are fetched by value)."""
        if "objectId" not in remote:
            return remote.get("value")
        fetched = self.call("Runtime.callFunctionOn", timeout=timeout, objectId=remote["objectId"],
                            functionDeclaration="function() { return this; }", returnByValue=True)
        return fetched["result"].get("value")

    def close(self):
        if self.ws:
            try:
                self.call("Runtime.releaseObjectGroup", timeout=5, objectGroup="tests")
            except (InspectorError, OSError, websocket.WebSocketException):
                pass
            self.ws.close()
