# SPDX-License-Identifier: MIT
"""Figures for the page source on the real binary, through the desktop test harness (Xvfb desktop, a network
namespace of its own, the stand-in platform). Prints timings; nothing here passes or fails on them.

  - how long a tray click takes to hide the window while the first probe waits on silent addresses, beside
    how long that probe takes;
  - the offline page to the live page after the platform comes up;
  - a live page whose load failed (502, then resets) back to the live page after the platform answers.

    sudo QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        bench/page_source_timings.py
"""
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import (LIVE_URL, OFFLINE_URL, PLATFORM_NAMES, certs, desktop, launch, netns,  # noqa: E402,F401
                      platform, wait_for)
from test_tray import Tray  # noqa: E402

LIVE_TITLE = "app.quillomar.ai/chat"
ROUNDS = 3


def title(app):
    return app.devtools().evaluate("document.title", await_promise=False)[1]


def test_tray_click_while_the_first_probe_waits(launch, platform, desktop, netns):
    for silent in (1, 3, 6):
        hosts = pathlib.Path("/etc/netns") / netns.name / "hosts"
        hosts.write_text("127.0.0.1 localhost\n" +
                         "".join(f"127.0.0.{n} {' '.join(PLATFORM_NAMES)}\n" for n in range(1, silent + 1)))
        platform.silent(host="0.0.0.0")
        started = time.monotonic()
        app = launch()
        wid = app.window()
        tray = Tray(desktop, app)
        wait_for(lambda: desktop.is_shown(wid), 20, message="the window shown")
        clicked = time.monotonic()
        tray.click()
        wait_for(lambda: not desktop.is_viewable(wid), 30, interval=0.02, message="the window hidden")
        hidden = time.monotonic()
        app.wait_url(OFFLINE_URL, timeout=60)
        print(f"\n{silent} silent address(es): tray click to hidden {1000 * (hidden - clicked):7.1f} ms; "
              f"launch to offline page {time.monotonic() - started:5.2f} s")
        app.stop()


def test_offline_page_to_live(launch, platform):
    for _ in range(ROUNDS):
        platform.down()
        app = launch()
        app.wait_url(OFFLINE_URL)
        platform.up()
        started = time.monotonic()
        wait_for(lambda: title(app) == LIVE_TITLE, 60, interval=0.1, message="the live page")
        print(f"\noffline page to live page {time.monotonic() - started:5.2f} s after the platform came up")
        app.stop()


def test_failed_live_page_to_live(launch, platform):
    for _ in range(ROUNDS):
        platform.bad_gateway()
        app = launch()
        app.wait_url(LIVE_URL)
        time.sleep(3)
        platform.resetting()
        time.sleep(3)
        platform.up()
        started = time.monotonic()
        wait_for(lambda: title(app) == LIVE_TITLE, 60, interval=0.1, message="the live page")
        print(f"\nfailed live page to live page {time.monotonic() - started:5.2f} s after the platform answered")
        app.stop()
