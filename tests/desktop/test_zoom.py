# SPDX-License-Identifier: MIT
"""Zooming the page: Ctrl and the wheel move it through the zoom steps, the level stays across a
restart and across the moves between the live and the offline page, and the zoom keys do nothing."""
import subprocess
import time

import pytest

from conftest import LIVE_URL, OFFLINE_URL, wait_for
from page_input import open_live_page, wait_loaded
from test_page_source import RECONNECT_BOUND

WHEEL_IN, WHEEL_OUT = "4", "5"


def ctrl_wheel(desktop, wid, button, notches=1):
    """Real X input: the pointer over the page, Ctrl held down, the wheel turned, Ctrl let go."""
    desktop.x("xdotool", "mousemove", "--window", str(wid), "640", "420")
    desktop.x("xdotool", "keydown", "ctrl")
    try:
        desktop.x("xdotool", "click", "--repeat", str(notches), "--delay", "80", button)
    finally:
        desktop.x("xdotool", "keyup", "ctrl")


def page_zoom(app, desktop, wid):
    """The page's zoom in percent: the window's width in pixels against the page's layout width in CSS
    pixels (the display's scale is 1), to the nearest whole percent."""
    width = desktop.geometry(wid)[2]
    status, inner = app.devtools().evaluate("window.innerWidth", await_promise=False)
    assert status == "ok", inner
    return round(100 * width / inner)


def wait_zoom(app, desktop, wid, percent, timeout=20):
    # innerWidth is whole CSS pixels: at 1280 pixels the rounding stays well within a percent.
    wait_for(lambda: abs(page_zoom(app, desktop, wid) - percent) <= 1, timeout,
             message=f"the page at {percent}% (now {page_zoom(app, desktop, wid)}%)")


def zoom_file(app):
    return app.home / ".local" / "state" / "io.quillomar.desktop" / "zoom-level"


@pytest.fixture
def focused(launch, platform, desktop):
    app, devtools, wid = open_live_page(launch, platform)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window focused")
    return app, wid


def test_ctrl_wheel_zooms_in_steps_and_a_restart_keeps_the_level(focused, launch, desktop, tmp_path):
    app, wid = focused
    assert page_zoom(app, desktop, wid) == 100
    ctrl_wheel(desktop, wid, WHEEL_IN, 2)
    wait_zoom(app, desktop, wid, 125)
    desktop.screenshot(tmp_path / "zoom-overlay.png")
    ctrl_wheel(desktop, wid, WHEEL_OUT, 3)
    wait_zoom(app, desktop, wid, 90)
    ctrl_wheel(desktop, wid, WHEEL_IN, 2)
    wait_zoom(app, desktop, wid, 110)
    wait_for(lambda: zoom_file(app).exists() and zoom_file(app).read_text() == "110\n", 10,
             message="the level remembered")

    home = app.home
    app.stop()
    again = launch(home=home)
    wid = again.window()
    again.wait_url(LIVE_URL)
    wait_loaded(again.devtools())
    wait_zoom(again, desktop, wid, 110)


def overlay_pixel(desktop, wid, tmp_path):
    """The colour (r, g, b) on the screen where the level's overlay shows: the top middle of the window."""
    x, y, width, _ = desktop.geometry(wid)
    shot = tmp_path / "overlay-check.png"
    desktop.screenshot(shot)
    out = subprocess.run(["convert", str(shot), "-crop", f"1x1+{x + width // 2}+{y + 40}", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True, timeout=30).stdout
    # "0,0: (255,255,255)  #FFFFFF  white"
    return tuple(int(v) for v in out.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3])


def test_the_level_shows_over_the_page_for_a_moment(focused, desktop, tmp_path):
    app, wid = focused
    assert min(overlay_pixel(desktop, wid, tmp_path)) > 200  # the page's white
    ctrl_wheel(desktop, wid, WHEEL_IN)
    wait_zoom(app, desktop, wid, 110)
    wait_for(lambda: max(overlay_pixel(desktop, wid, tmp_path)) < 80, 5, interval=0.2, message="the overlay shown")
    started = time.monotonic()
    wait_for(lambda: min(overlay_pixel(desktop, wid, tmp_path)) > 200, 10, interval=0.2, message="the overlay gone")
    print(f"the overlay went {time.monotonic() - started:.1f}s after it was first seen")


def test_the_wheel_stops_at_the_smallest_step(focused, desktop):
    app, wid = focused
    ctrl_wheel(desktop, wid, WHEEL_OUT, 7)
    wait_zoom(app, desktop, wid, 50)
    assert zoom_file(app).read_text() == "50\n"


def test_the_level_stays_when_the_window_moves_from_the_offline_page_to_the_live_one(launch, platform, desktop):
    platform.down()
    app = launch()
    wid = app.window()
    app.wait_url(OFFLINE_URL)
    wait_loaded(app.devtools())
    wait_for(lambda: desktop.is_focused(wid), 20, message="the window focused")
    ctrl_wheel(desktop, wid, WHEEL_IN, 3)
    wait_zoom(app, desktop, wid, 150)

    platform.up()
    app.wait_url(LIVE_URL, timeout=RECONNECT_BOUND)
    wait_loaded(app.devtools())
    wait_zoom(app, desktop, wid, 150)


# Each key, pressed between two notches of the wheel (100 -> 110, key, 110 -> 125): any zoom of its
# own would leave the page elsewhere than 125 %.
@pytest.mark.parametrize("key", ["ctrl+plus", "ctrl+equal", "ctrl+KP_Add", "ctrl+minus", "ctrl+KP_Subtract",
                                 "ctrl+0"])
def test_zoom_keys_do_nothing(focused, desktop, key):
    app, wid = focused
    ctrl_wheel(desktop, wid, WHEEL_IN)
    wait_zoom(app, desktop, wid, 110)
    desktop.x("xdotool", "key", "--delay", "80", key)
    ctrl_wheel(desktop, wid, WHEEL_IN)
    wait_zoom(app, desktop, wid, 125)
    assert page_zoom(app, desktop, wid) == 125
