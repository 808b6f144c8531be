# SPDX-License-Identifier: MIT
"""When a top-level window appeared on the screen, from the X server's own notifications.

Watches the root window's substructure on a connection of its own: every window created, reparented
and mapped at top level is recorded with the monotonic time at which the notification arrived. A
reparenting window manager (openbox) maps the frame it puts a client window in; that map is the
moment the window can be seen."""
import threading
import time

from Xlib import X, display
from Xlib.support import unix_connect

_path_socket = unix_connect._get_unix_socket


def _abstract_socket_first(address):
    """Connects as libxcb (xdotool, Qt) does on Linux: the display's abstract socket, which belongs to the
    network namespace's own server, before the path in /tmp/.X11-unix, which a server of the same number in
    another namespace may have taken over."""
    if not address.startswith("\0"):
        try:
            return _path_socket("\0" + address)
        except OSError:
            pass
    return _path_socket(address)


unix_connect._get_unix_socket = _abstract_socket_first


class MapWatch:
    def __init__(self, display_name):
        self._display = display.Display(display_name)
        self._root = self._display.screen().root
        self._root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self._display.sync()
        self._events = []  # (monotonic time, event type, window id, new parent id or 0)
        self._lock = threading.Lock()
        self._running = True
        self._thread = threading.Thread(target=self._watch, daemon=True)
        self._thread.start()

    def _watch(self):
        while self._running:
            try:
                event = self._display.next_event()
                at = time.monotonic()
                if event.type in (X.MapNotify, X.ReparentNotify, X.CreateNotify):
                    parent = event.parent.id if event.type == X.ReparentNotify else 0
                    with self._lock:
                        self._events.append((at, event.type, event.window.id, parent))
            except Exception:  # an event the library cannot read must not end the watch
                continue

    def mark(self):
        """A position in the record; later queries look only at what came after it."""
        with self._lock:
            return len(self._events)

    def _top_level(self, wid):
        """The child of the root that holds window wid (its window-manager frame, or wid itself)."""
        lookup = display.Display(self._display.get_display_name())
        try:
            window = lookup.create_resource_object("window", wid)
            while True:
                tree = window.query_tree()
                if tree.parent.id in (0, tree.root.id):
                    return window.id
                window = tree.parent
        finally:
            lookup.close()

    def mapped_at(self, wid, since):
        """When the window wid, mapped after the mark since, was first mapped at top level; None
        when no such map was seen."""
        top = self._top_level(wid)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            with self._lock:
                for at, kind, window, _ in self._events[since:]:
                    if kind == X.MapNotify and window == top:
                        return at
            time.sleep(0.05)
        return None

    def mapped_since(self, since):
        """The windows mapped at top level after the mark since, in order."""
        with self._lock:
            return [window for _, kind, window, _ in self._events[since:] if kind == X.MapNotify]

    def holds_any(self, top, windows):
        """Whether the top-level window top (a frame, say) holds one of the windows as a descendant."""
        lookup = display.Display(self._display.get_display_name())
        try:
            todo = [lookup.create_resource_object("window", top)]
            while todo:
                window = todo.pop()
                try:
                    children = window.query_tree().children
                except Exception:  # gone since
                    continue
                if any(child.id in windows for child in children):
                    return True
                todo.extend(children)
            return False
        finally:
            lookup.close()

    def stop(self):
        self._running = False
