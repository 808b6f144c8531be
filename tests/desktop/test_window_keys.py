# SPDX-License-Identifier: MIT
"""The keys of the main window: reload, back and forward, find, hide, quit."""
import pytest

from conftest import LIVE_URL, wait_for
from page_input import add_html, open_live_page

SECOND_URL = "https://app.quillomar.ai/second"


@pytest.fixture
def focused(launch, platform, desktop):
    """The app on the live page with its window focused: (app, devtools, window id)."""
    app, devtools, wid = open_live_page(launch, platform)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window focused")
    return app, devtools, wid


def press(desktop, *keys):
    desktop.x("xdotool", "key", "--delay", "80", *keys)


@pytest.mark.parametrize("key", ["ctrl+r", "F5"])
def test_reload_keys_load_the_page_again(focused, desktop, key):
    app, devtools, _ = focused
    devtools.evaluate("window.__loaded_before = true", await_promise=False)
    press(desktop, key)
    wait_for(lambda: devtools.evaluate("window.__loaded_before === undefined && document.readyState === 'complete'"
                                       " && performance.getEntriesByType('navigation')[0].type",
                                       await_promise=False)[1] == "reload", 30, message="a reload")
    assert devtools.current_url() == LIVE_URL


def test_alt_left_and_right_go_back_and_forward(focused, desktop):
    app, devtools, _ = focused
    devtools.navigate(SECOND_URL)
    app.wait_url(SECOND_URL)
    press(desktop, "alt+Left")
    app.wait_url(LIVE_URL)
    press(desktop, "alt+Right")
    app.wait_url(SECOND_URL)


def selection(devtools):
    """The selected text and the number of "alpha"s before it in the page's text."""
    return devtools.evaluate(
        "(() => { const s = getSelection(); if (!s.rangeCount || !s.toString()) return null;"
        " const r = document.createRange(); r.setStart(document.body, 0);"
        " r.setEnd(s.getRangeAt(0).startContainer, s.getRangeAt(0).startOffset);"
        " return [s.toString(), r.toString().split('alpha').length - 1]; })()", await_promise=False)[1]


def test_ctrl_f_finds_enter_goes_on_shift_enter_back_escape_closes(focused, desktop, tmp_path):
    app, devtools, wid = focused
    add_html(devtools, "<p>one alpha</p><p>two alpha</p><p>three alpha</p>")
    press(desktop, "ctrl+f")
    desktop.x("xdotool", "type", "--delay", "60", "alpha")
    press(desktop, "Return", "Return")
    desktop.screenshot(tmp_path / "find-bar.png")
    press(desktop, "shift+Return")
    press(desktop, "Escape")
    # Closing the bar leaves the active match selected: the second of three, after going
    # forward twice from the first and back once.
    assert wait_for(lambda: selection(devtools), 10, message="the match selected") == ["alpha", 1]
    # The typed text went to the find bar, not the page; the window is still there.
    assert desktop.is_shown(wid) and app.proc.poll() is None


def test_ctrl_w_hides_the_window_and_the_app_runs_on(focused, desktop):
    app, devtools, wid = focused
    press(desktop, "ctrl+w")
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")
    assert app.proc.poll() is None
    assert devtools.current_url() == LIVE_URL


def test_ctrl_q_quits_with_status_zero(focused, desktop):
    app, _, _ = focused
    press(desktop, "ctrl+q")
    assert app.wait_exit(30) == 0
