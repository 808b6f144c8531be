# SPDX-License-Identifier: MIT
"""A page floods the bridge: 10,000 calls sent at once from the live page, mixed served and refused.
Prints how many were answered, how long the whole flood took, the event loop's longest stall while it
ran, and the program's memory and open descriptors before and after. Nothing here passes or fails on
the figures; the run only stops when calls go unanswered.

The stall is measured on the program's own event loop from outside: an X11 _NET_WM_PING sent to the
main window every 20 ms is answered by the toolkit from the event loop, so the longest time to an
answer is the longest the loop was busy.

    sudo QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        bench/page_bridge_flood.py
"""
import os
import pathlib
import select
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import certs, desktop, launch, netns, platform, wait_for  # noqa: E402,F401  (fixtures)
from page_input import open_live_page  # noqa: E402

BRIDGE = "window.__quillomar_bridge__"
CALLS = 10000

# The mix: served reads, a refused command, an unknown one, wrong arguments, a served event and an
# oversized payload. Answers: how many calls were resolved, how many rejected, and the elapsed time.
FLOOD = """(async (count) => {
  const mix = [
    ['window.title', {}], ['window.set_title', {title: 'x'}], ['nothing.here', {}],
    ['menu.create', {items: 5}], ['event.emit', {event: 'flood', payload: {n: 1}}],
    ['path.join', {paths: ['/a', 'b']}], ['image.create', {width: 1, height: 1, rgba: 'QR=='}],
  ];
  const start = performance.now();
  let resolved = 0, rejected = 0;
  await Promise.all(Array.from({length: count}, (_, i) => {
    const [cmd, args] = mix[i %% mix.length];
    return %(bridge)s.invoke(cmd, args).then(() => resolved++, () => rejected++);
  }));
  return {resolved, rejected, ms: performance.now() - start};
})(%(count)d)"""


def process_figures(pid):
    status = pathlib.Path(f"/proc/{pid}/status").read_text()
    rss = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmRSS:"))
    return rss, len(os.listdir(f"/proc/{pid}/fd"))


class LoopPinger:
    """Sends _NET_WM_PING to a window at intervals and keeps the longest time to its answer."""

    def __init__(self, display_name, window):
        from Xlib import X, display, protocol
        self.X, self.protocol = X, protocol
        self.display = display.Display(display_name)
        self.root = self.display.screen().root
        self.window = self.display.create_resource_object("window", window)
        self.wm_protocols = self.display.intern_atom("WM_PROTOCOLS")
        self.ping = self.display.intern_atom("_NET_WM_PING")
        # The toolkit sends its answer to the root window with the StructureNotify mask.
        self.root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
        self.longest = 0.0
        self.answered = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _one(self, stamp):
        event = self.protocol.event.ClientMessage(
            window=self.window, client_type=self.wm_protocols,
            data=(32, [self.ping, stamp, self.window.id, 0, 0]))
        sent = time.monotonic()
        self.window.send_event(event, event_mask=0)
        self.display.flush()
        while time.monotonic() - sent < 30:
            if not self.display.pending_events():
                select.select([self.display.fileno()], [], [], 0.5)
                continue
            reply = self.display.next_event()
            if (reply.type == self.X.ClientMessage and reply.client_type == self.wm_protocols
                    and reply.data[1][0] == self.ping and reply.data[1][1] == stamp):
                return time.monotonic() - sent
        raise RuntimeError("the window answered no _NET_WM_PING within 30 s")

    def _run(self):
        stamp = 1
        while not self._stop.is_set():
            self.longest = max(self.longest, self._one(stamp))
            self.answered += 1
            stamp += 1
            time.sleep(0.02)

    def __enter__(self):
        self._one(0)  # the window answers pings at all
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(timeout=30)


def test_page_bridge_flood(launch, platform, desktop):
    app, devtools, window = open_live_page(launch, platform, loaded=False)
    wait_for(lambda: devtools.evaluate(f"typeof {BRIDGE}", await_promise=False) == ("ok", "object"), 30)
    devtools.evaluate(f"{BRIDGE}.invoke('window.title')")  # everything the first call sets up
    print(f"\nwindow {window:#x} ready; flooding", flush=True)
    time.sleep(2)
    rss_before, fds_before = process_figures(app.pid)

    try:
        pinger = LoopPinger(desktop.env["DISPLAY"], window).__enter__()
    except RuntimeError as error:
        pinger = None
        print(f"event loop stall not measured: {error}", flush=True)
    if pinger:
        time.sleep(1)
        idle_longest, pinger.longest = pinger.longest, 0.0
    status, value = devtools.evaluate(FLOOD % {"bridge": BRIDGE, "count": CALLS}, timeout=600)
    if pinger:
        flood_longest = pinger.longest
        pinger.__exit__(None, None, None)
    assert status == "ok", value
    time.sleep(2)
    rss_after, fds_after = process_figures(app.pid)

    print()
    print(f"calls sent:                 {CALLS}")
    print(f"answered:                   {value['resolved'] + value['rejected']} "
          f"({value['resolved']} resolved, {value['rejected']} refused)")
    print(f"flood took:                 {value['ms']:.0f} ms ({CALLS / value['ms'] * 1000:.0f} calls/s)")
    if pinger:
        print(f"event loop longest stall:   {flood_longest * 1000:.1f} ms during the flood "
              f"({idle_longest * 1000:.1f} ms idle; {pinger.answered} pings)")
    print(f"resident memory:            {rss_before} KiB before, {rss_after} KiB after")
    print(f"open descriptors:           {fds_before} before, {fds_after} after")
    assert value["resolved"] + value["rejected"] == CALLS
