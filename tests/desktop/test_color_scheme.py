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


class Portal:
    """The settings portal played on the session bus (desktop_services.py portal)."""

    def __init__(self, proc):
        self.proc = proc

    def set(self, value):
        """Changes the desktop's colour scheme as a user does: the value, then SettingChanged. The
        monotonic time the signal went out."""
        self.proc.stdin.write(f"set {value}\n")
        self.proc.stdin.flush()
        return self.next_time("changed")

    def next_time(self, word):
        """The monotonic time of the portal's next line that starts with word."""
        while True:
            line = self.proc.stdout.readline().split()
            assert line, "the settings portal ended"
            if line[0] == word:
                return float(line[1])


@pytest.fixture
def settings_portal(desktop):
    """start(value, delay=0) puts a settings portal answering color-scheme = value on the session bus, each
    answer delay seconds after the call; returns its Portal."""
    procs = []

    def start(value, delay=0):
        proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "desktop_services.py"), "portal", str(value),
                                 str(delay)],
                                env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True, start_new_session=True)
        procs.append(proc)
        assert proc.stdout.readline().strip() == "ready", "the settings portal did not start"
        return Portal(proc)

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
    """The live page on a dark desktop (and, with QUILLOMAR_SCREENSHOTS, its picture for docs/desktop.md)."""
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
    QUILLOMAR_SCREENSHOTS, the dark one's picture for docs/desktop.md)."""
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


# The page's own record of the scheme it saw, and of each change event of its media query.
WATCH = ("window.seen = [matchMedia('(prefers-color-scheme: dark)').matches];"
         "matchMedia('(prefers-color-scheme: dark)').addEventListener('change', e => window.seen.push(e.matches));"
         "true")


@pytest.mark.parametrize("start, switch, dark", [
    pytest.param(2, 1, True, id="light_to_dark"),
    pytest.param(1, 0, False, id="dark_to_no_preference"),
])
def test_a_live_switch_of_the_desktops_scheme_reaches_the_page(launch, platform, settings_portal, start, switch,
                                                               dark):
    """Once the page shows, the desktop switches its scheme: the page's media query follows within a
    second or so (generously bounded here; bench/color_scheme_switch.py measures it), with its change
    event, and a page loaded afterwards sees the new scheme from its start."""
    portal = settings_portal(start)
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL, timeout=60)
    devtools = app.devtools()
    loaded(devtools)
    assert devtools.evaluate(WATCH, await_promise=False) == ("ok", True)
    assert devtools.evaluate("window.seen[0]", await_promise=False) == ("ok", not dark)

    portal.set(switch)
    wait_for(lambda: devtools.evaluate(DARK, await_promise=False) == ("ok", dark), 15, interval=0.1,
             message="the page's prefers-color-scheme to follow the desktop")
    assert devtools.evaluate("JSON.stringify(window.seen)", await_promise=False) == \
        ("ok", f"[{str(not dark).lower()},{str(dark).lower()}]"), "one change event, to the new scheme"

    devtools.evaluate("location.reload()", await_promise=False)
    loaded(devtools)
    assert devtools.evaluate(DARK, await_promise=False) == ("ok", dark), "a page loaded after the switch"

    # And back: the engine's start scheme is emulated as well as any other.
    portal.set(start)
    wait_for(lambda: devtools.evaluate(DARK, await_promise=False) == ("ok", not dark), 15, interval=0.1,
             message="the page's prefers-color-scheme to follow the desktop back")


def test_a_portal_that_is_slow_to_answer_holds_neither_the_window_nor_the_page(launch, platform, settings_portal):
    """A portal still starting answers 0.8 s after each call. The window is on the screen before that answer
    (a read that waited for it showed the window only after it), and the page still gets the dark scheme
    the answer brings."""
    portal = settings_portal(1, delay=0.8)
    platform.up()
    app = launch(extra_env={"QUILLOMAR_STARTUP_TRACE": "1"})
    answered = portal.next_time("answered")
    app.wait_url(LIVE_URL, timeout=60)
    devtools = app.devtools()
    loaded(devtools)
    shown = [float(line.split()[1]) for line in app.stderr().splitlines()
             if line.startswith("quillomar-startup ") and line.endswith(" window shown")]
    assert shown and shown[0] < answered, f"window shown at {shown}, the portal answered at {answered}"
    wait_for(lambda: devtools.evaluate(DARK, await_promise=False) == ("ok", True), 15, interval=0.1,
             message="the page to get the portal's late answer")
