# SPDX-License-Identifier: MIT
"""The page knows when nobody can see it: hidden into the tray, document.visibilityState is "hidden"
(so the platform can throttle its timers and turn to notifications); brought back, it is "visible"."""
import pytest

from conftest import LIVE_URL, wait_for
from test_tray import Tray

# Every change the page is told of, in order.
RECORD_CHANGES = """window.__visibility_changes = [];
document.addEventListener('visibilitychange', () => window.__visibility_changes.push(document.visibilityState));
document.visibilityState"""


def page_value(devtools, expression):
    status, value = devtools.evaluate(expression, await_promise=False)
    assert status == "ok", value
    return value


def reveal_by_second_launch(launch, app, desktop):
    second = launch(home=app.home, wait_window=False)
    assert second.wait_exit() == 0


def reveal_by_tray_item(launch, app, desktop):
    Tray(desktop, app).pick("Open Quillomar")


@pytest.mark.parametrize("reveal", [reveal_by_second_launch, reveal_by_tray_item],
                         ids=["second_launch", "tray_open_item"])
def test_page_is_hidden_in_the_tray_and_visible_when_revealed(launch, desktop, platform, reveal):
    platform.up()
    app = launch()
    wid = app.window()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_for(lambda: page_value(devtools, "document.readyState") == "complete", 30, message="the page to load")
    wait_for(lambda: desktop.is_shown(wid), 20, message="the window shown")
    assert page_value(devtools, RECORD_CHANGES) == "visible"

    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden into the tray")
    wait_for(lambda: page_value(devtools, "document.visibilityState") == "hidden", 10,
             message="the page to be told it is hidden")
    assert page_value(devtools, "document.hidden") is True

    reveal(launch, app, desktop)
    wait_for(lambda: desktop.is_shown(wid), 10, message="the window revealed")
    wait_for(lambda: page_value(devtools, "document.visibilityState") == "visible", 10,
             message="the page to be told it is visible again")
    assert page_value(devtools, "window.__visibility_changes") == ["hidden", "visible"]
    assert page_value(devtools, "location.href") == LIVE_URL, "hiding and revealing do not navigate"
