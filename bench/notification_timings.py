# SPDX-License-Identifier: MIT
"""Figures for notifications and permission answers on the real binary, through the desktop test
harness and its recording notification service. Prints timings; nothing here passes or fails on them.

    sudo QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        bench/notification_timings.py
"""
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import LIVE_URL, certs, desktop, launch, netns, platform, wait_for  # noqa: E402,F401  (fixtures)
from test_permissions import evaluate, notification_service, open_page  # noqa: E402,F401  (fixture)

# Times `count` permission queries that the policy answers without asking; answers ms per query.
PERMISSION = """(async (count) => {
  const times = []; let last;
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    last = await Notification.requestPermission();
    times.push(performance.now() - start);
  }
  return {times, last};
})(%d)"""

# Times `count` notifications from construction to the page's onshow, one after another.
SHOWN = """(async (count) => {
  const times = [];
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    await new Promise(done => { const n = new Notification('bench ' + i, {body: 'b'}); n.onshow = done; });
    times.push(performance.now() - start);
  }
  return {times};
})(%d)"""


def summary(times):
    times = sorted(times)
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    return f"median {pick(0.5):7.2f} ms   p95 {pick(0.95):7.2f} ms   max {times[-1]:7.2f} ms   (n={len(times)})"


def test_notification_figures(launch, platform, notification_service):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    print()
    status, r = devtools.evaluate(PERMISSION % 200, timeout=300)
    assert status == "ok", r
    print(f"Notification.requestPermission, live page:   {summary(r['times'])}  -> {r['last']}")

    # From the page's call to the service's record of Notify, as the test process sees it: the
    # ten that go out one by one (beyond ten within five seconds the desktop gets one summary).
    times = []
    for i in range(10):
        before = len(notification_service.calls("Notify"))
        start = time.monotonic()
        devtools.evaluate(f"new Notification('timed {i}'); true", await_promise=False)
        wait_for(lambda: len(notification_service.calls("Notify")) > before, 30, interval=0.002)
        times.append((time.monotonic() - start) * 1000)
    print(f"new Notification to Notify on the bus:       {summary(times)}  (includes the DevTools call)")

    status, r = devtools.evaluate(SHOWN % 100, timeout=300)
    assert status == "ok", r
    print(f"new Notification to the page's onshow:       {summary(r['times'])}")

    devtools = open_page(app, "https://outside.example/")
    status, r = devtools.evaluate(PERMISSION % 200, timeout=300)
    assert status == "ok", r
    print(f"Notification.requestPermission, other origin: {summary(r['times'])}  -> {r['last']}")


def test_burst_figures(launch, platform, notification_service):
    """500 notifications at once: the Notify calls they cost and when the summary holds them all."""
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    assert evaluate(devtools, "Notification.requestPermission()") == ("ok", "granted")
    start = time.monotonic()
    devtools.evaluate("for (let i = 0; i < 500; i++) new Notification('burst ' + i); true", await_promise=False)
    wait_for(lambda: any(c["summary"] == "490 more notifications" for c in notification_service.calls("Notify")), 60,
             interval=0.01)
    settled = (time.monotonic() - start) * 1000
    time.sleep(2)
    print(f"\n500 at once: {len(notification_service.calls('Notify'))} Notify calls, "
          f"the summary's final count after {settled:7.1f} ms")


def test_early_close_figures(launch, platform, notification_service):
    """500 notifications each closed at once, before the engine has shown it: when the desktop is clear."""
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    assert evaluate(devtools, "Notification.requestPermission()") == ("ok", "granted")
    start = time.monotonic()
    devtools.evaluate("for (let i = 0; i < 500; i++) new Notification('closed ' + i).close(); true",
                      await_promise=False)

    def left_open():
        calls = notification_service.calls()
        shown = {c["id"] for c in calls if c["call"] == "Notify"}
        return shown - {c["id"] for c in calls if c["call"] == "CloseNotification"}
    wait_for(lambda: notification_service.calls("CloseNotification") and not left_open(), 60, interval=0.01)
    print(f"\n500 closed at once: desktop clear after {(time.monotonic() - start) * 1000:7.1f} ms, "
          f"{len(notification_service.calls('Notify'))} Notify calls")
