# SPDX-License-Identifier: MIT
"""Figures for the start behind a desktop proxy resolver that is slow to answer (a portal that is
still starting), on the real binary through the desktop test harness: the time from launch to the
window on the screen and to the live page loaded, with a portal that answers at once and one that
answers after 3 s. QUILLOMAR_BASELINE_BINARY, when set, is measured in the same run for ratios.
Prints timings; nothing here passes or fails on them.

    QUILLOMAR_BINARY=build/quillomar-desktop [QUILLOMAR_BASELINE_BINARY=...] /usr/bin/python3 -m pytest -q -s \
        -p no:cacheprovider bench/desktop_proxy_start.py
"""
import os
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import BINARY, HERE, LIVE_URL, _kill, certs, desktop, launch, netns, platform  # noqa: E402,F401

RUNS = 5


def one_start(launch, desktop, binary, delay):
    portal = subprocess.Popen([sys.executable, "-u", str(HERE / "proxy_portal.py"), "direct://", str(delay)],
                              env=desktop.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        assert portal.stdout.readline().strip() == "ready"
        started = time.monotonic()
        app = launch(binary=binary, wait_window=False, extra_env={"XDG_CURRENT_DESKTOP": "GNOME"})
        app.window()
        window = time.monotonic() - started
        app.wait_url(LIVE_URL)
        while app.devtools().evaluate("document.readyState", await_promise=False) != ("ok", "complete"):
            time.sleep(0.02)
        loaded = time.monotonic() - started
        app.stop()
        return window, loaded
    finally:
        _kill(portal)


def test_start_behind_a_slow_proxy_resolver(launch, desktop, platform):
    platform.up()
    binaries = {"this": BINARY}
    if os.environ.get("QUILLOMAR_BASELINE_BINARY"):
        binaries["baseline"] = os.environ["QUILLOMAR_BASELINE_BINARY"]
    figures = {}
    for _ in range(RUNS):  # interleaved, so that the machine's load falls on both alike
        for name, binary in binaries.items():
            for delay in (0, 3):
                figures.setdefault((name, delay), []).append(one_start(launch, desktop, binary, delay))
    print(f"\nnproc {os.cpu_count()}, load {os.getloadavg()[0]:.2f}, medians of {RUNS} starts")
    for (name, delay), runs in sorted(figures.items()):
        window = statistics.median(r[0] for r in runs)
        loaded = statistics.median(r[1] for r in runs)
        print(f"{name:8} portal answers after {delay} s: window {window:5.2f} s, live page loaded {loaded:5.2f} s")
    if "baseline" in binaries:
        for delay in (0, 3):
            ratio = (statistics.median(r[1] for r in figures[("this", delay)]) /
                     statistics.median(r[1] for r in figures[("baseline", delay)]))
            print(f"portal after {delay} s: live page loaded, this / baseline = {ratio:4.2f}x")
