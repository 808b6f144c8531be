# SPDX-License-Identifier: MIT
"""The main window on a real desktop: size, place, minimum size, close-to-hide, start page."""
import time

import pytest

from conftest import LIVE_URL, OFFLINE_URL, wait_for
from page_input import open_live_page


def test_window_opens_centred_at_its_size_on_the_live_page(launch, desktop, platform):
    platform.up()
    app = launch()
    wid = app.window()
    x, y, width, height = wait_for(lambda: desktop.geometry(wid), 10, message="geometry")
    assert (width, height) == (1280, 840)
    screen_w, screen_h = desktop.screen_size()
    # Centred on the screen; the window manager's frame may shift it by its border.
    assert abs(x + width / 2 - screen_w / 2) <= 40
    assert abs(y + height / 2 - screen_h / 2) <= 40
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="shown and focused")
    app.wait_url(LIVE_URL)


def test_window_cannot_be_made_smaller_than_its_minimum(launch, desktop):
    app = launch()
    wid = app.window()
    desktop.x("xdotool", "windowsize", str(wid), "100", "100")
    wait_for(lambda: desktop.geometry(wid)[2:] != (1280, 840), 10, message="resize")
    _, _, width, height = desktop.geometry(wid)
    assert (width, height) == (420, 600)
    desktop.x("xdotool", "windowsize", str(wid), "1900", "1000")
    wait_for(lambda: desktop.geometry(wid)[2:] == (1900, 1000), 10, message="growing past the start size")


def test_close_hides_the_window_and_the_process_keeps_running(launch, desktop):
    app = launch()
    wid = app.window()
    wait_for(lambda: desktop.is_shown(wid), 10, message="window shown")
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="window hidden")
    assert app.proc.poll() is None
    # The web view and its page live on.
    wait_for(lambda: app.devtools().current_url() in (LIVE_URL, "quill://localhost/index.html#/chat"), 20,
             message="the page of the hidden window")


@pytest.mark.parametrize("address", [
    "quill://localhost/missing.html",
    "quill://localhost/index.htm",
    "quill://localhost/dist/index.html",
    "quill://localhost/",
    "quill://elsewhere/index.html",
], ids=["unknown_file", "near_name", "folder_of_the_sources", "root", "other_host"])
def test_private_scheme_answers_not_found(launch, address):
    app = launch()
    devtools = app.devtools()
    # Nothing answers for the platform: once its probe has failed the app sends the window to the offline
    # page, and a navigation made before that would be replaced by it.
    app.wait_url(OFFLINE_URL)
    # Only the offline page's own files are packaged: every other address finds no file.
    devtools.navigate(address)
    app.wait_url(address)
    wait_for(lambda: "ERR_FILE_NOT_FOUND" in (devtools.evaluate(
        "document.body ? document.body.innerText : ''", await_promise=False)[1] or ""),
        20, message="the not-found error page")


def test_zoom_shortcuts_are_off_and_ctrl_wheel_zooms_by_steps(launch, platform, desktop):
    _, devtools, wid = open_live_page(launch, platform)
    desktop.x("xdotool", "mousemove", "--window", str(wid), "600", "400")
    desktop.x("xdotool", "key", "--window", str(wid), "ctrl+plus", "ctrl+equal", "ctrl+minus")
    time.sleep(1)  # a zoom, had it happened, reaches the page by now
    assert devtools.evaluate("window.devicePixelRatio", await_promise=False) == ("ok", 1)
    # Two notches in and one out: one step above 100 %, the program's own steps, not the engine's.
    desktop.x("xdotool", "keydown", "ctrl", "click", "4", "click", "4", "click", "5", "keyup", "ctrl")
    wait_for(lambda: abs(devtools.evaluate("window.devicePixelRatio", await_promise=False)[1] - 1.1) < 0.001, 20,
             message="the page at 110%")
