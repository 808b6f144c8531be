# SPDX-License-Identifier: MIT
"""Figures for crash recovery on the real binary, through the desktop test harness: the time from
killing the page's renderer process to the live page being back and loaded, for each of the three
reloads a minute allows. Prints timings; nothing here passes or fails on them.

    QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        bench/crash_reload.py
"""
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import LIVE_URL, certs, desktop, launch, netns, platform  # noqa: E402,F401  (fixtures)
from test_crash_recovery import kill_renderer, wait_live_back  # noqa: E402


def test_time_from_kill_to_live_page(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    times = []
    for _ in range(3):
        started = time.monotonic()
        wait_live_back(app, kill_renderer(app), 120)
        times.append(time.monotonic() - started)
    print()
    for n, seconds in enumerate(times, 1):
        print(f"kill {n}: live page back and loaded after {seconds:6.2f} s")
