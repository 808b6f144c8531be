# SPDX-License-Identifier: MIT
"""The desktop's light or dark preference, as the settings portal on the session bus gives it,
reaches the pages (the live page and the program's offline page) and the window's fill before them."""
import collections
import os
import pathlib
import subprocess
import time
import urllib.parse

import pytest

from conftest import HERE, LIVE_URL, OFFLINE_URL, _kill, wait_for

DARK = "matchMedia('(prefers-color-scheme: dark)').matches"


@pytest.fixture
def settings_portal(desktop):
    """start(value) puts a settings portal answering color-scheme = value on the session bus."""
    procs = []

    def start(value):
        proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "desktop_services.py"), "portal", str(value)],
                                env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                start_new_session=True)
        procs.append(proc)
        assert proc.stdout.readline().strip() == "ready", "the settings portal did not start"

    try:
        yield start
    finally:
        for proc in procs:
            _kill(proc)


def loaded(devtools):
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the page loaded")


@pytest.mark.parametrize("portal, dark", [
    pytest.param(1, True, id="prefer_dark"),
    pytest.param(2, False, id="prefer_light"),
    pytest.param(0, False, id="no_preference"),
    pytest.param(None, False, id="no_portal"),
])
def test_pages_see_the_desktops_preference(launch, platform, settings_portal, portal, dark):
    if portal is not None:
        settings_portal(portal)
    platform.down()
    app = launch()
    app.wait_url(OFFLINE_URL, timeout=60)
    devtools = app.devtools()
    loaded(devtools)
    assert devtools.evaluate(DARK, await_promise=False) == ("ok", dark), "offline page"

    platform.up()
    app.wait_url(LIVE_URL, timeout=60)
    loaded(devtools)
    assert devtools.evaluate(DARK, await_promise=False) == ("ok", dark), "live page"
    assert devtools.evaluate("matchMedia('(prefers-color-scheme: light)').matches", await_promise=False) == \
        ("ok", not dark)


def test_a_dark_live_page(launch, platform, settings_portal, desktop, tmp_path):
    """The live page on a dark desktop (and, with QUILLOMAR_SCREENSHOTS, its picture for the README)."""
    settings_portal(1)
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL, timeout=60)
    style = ("<style>:root{color-scheme:light dark} body{font:16px sans-serif;margin:2em}"
             "h1+p{display:none}@media (prefers-color-scheme: dark){body{background:#15161c;color:#e8e8f0}}</style>"
             "<p>The page's own style sheet picks its dark colours.</p><textarea rows=4 cols=40>Hello</textarea>")
    url = LIVE_URL + "?" + urllib.parse.urlencode({"body": style})
    devtools = app.devtools()
    devtools.navigate(url)
    app.wait_url(url)
    loaded(devtools)
    assert devtools.evaluate("getComputedStyle(document.body).backgroundColor", await_promise=False) == \
        ("ok", "rgb(21, 22, 28)")
    shots = os.environ.get("QUILLOMAR_SCREENSHOTS")
    if shots:
        wid = app.window()
        x, y, width, height = desktop.geometry(wid)
        screen = tmp_path / "screen.png"
        devtools.evaluate("new Promise(r => setTimeout(r, 1000))")
        desktop.screenshot(screen)
        subprocess.run(["convert", str(screen), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                        str(pathlib.Path(shots) / "live-page-dark.png")], check=True, timeout=30)


def window_pixels(desktop, wid, shot):
    """The window's client area, as [(r, g, b)], from a picture of the screen."""
    x, y, width, height = desktop.geometry(wid)
    desktop.screenshot(shot)
    raw = subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "rgb:-"],
                         capture_output=True, check=True, timeout=30).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


@pytest.mark.parametrize("portal, fill", [
    pytest.param(1, (0x14, 0x17, 0x1c), id="prefer_dark"),
    pytest.param(2, (0xf6, 0xf7, 0xf9), id="prefer_light"),
    pytest.param(None, (0xf6, 0xf7, 0xf9), id="no_portal"),
])
def test_the_window_before_its_page_is_filled_in_the_desktops_scheme(launch, platform, settings_portal, desktop,
                                                                    tmp_path, portal, fill):
    """The platform never answers, so what the window shows is its own fill and the waiting view's base
    colour: both in the colour scheme the pages get, never white on a dark desktop (and, with
    QUILLOMAR_SCREENSHOTS, the dark one's picture for the README)."""
    if portal is not None:
        settings_portal(portal)
    platform.silent()
    app = launch()
    wid = app.window()
    seen = {}

    def filled():
        # The first pictures may come before Qt has painted the newly mapped window.
        pixels = window_pixels(desktop, wid, tmp_path / "screen.png")
        seen["most"] = collections.Counter(pixels).most_common(3)
        # The window's own fill and the view's base colour cover most of it; what else is drawn (such as
        # the window manager's border in the picked rectangle) is in neither scheme's background colour.
        return seen["most"][0][0] == fill and seen["most"][0][1] > len(pixels) / 2
    deadline = time.monotonic() + 30
    while not filled():
        assert time.monotonic() < deadline, f"the window is not filled with {fill}; most common: {seen['most']}"
        time.sleep(0.5)
    shots = os.environ.get("QUILLOMAR_SCREENSHOTS")
    if shots and portal == 1:
        x, y, width, height = desktop.geometry(wid)
        subprocess.run(["convert", str(tmp_path / "screen.png"), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
                        str(pathlib.Path(shots) / "window-before-page-dark.png")], check=True, timeout=30)
