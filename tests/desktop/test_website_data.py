# SPDX-License-Identifier: MIT
"""Website data (cookies, local storage) outlives a restart, so a logged-in user stays logged in."""
import os
import signal
import time

import pytest

from conftest import LIVE_URL, wait_for
from test_tray import Tray


def open_live_page(app):
    app.wait_url(LIVE_URL)
    devtools = app.devtools()
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False)[1] == "complete", 30,
             message="the live page to load")
    return devtools


@pytest.mark.parametrize("ending", ["tray", "SIGTERM"])
def test_cookies_and_storage_survive_quit_and_restart(launch, desktop, platform, ending):
    platform.up()
    app = launch()
    devtools = open_live_page(app)
    devtools.evaluate("document.cookie = 'login=kept; max-age=86400; path=/; Secure';"
                      "document.cookie = 'session=kept; path=/; Secure';"
                      "localStorage.setItem('draft', 'hello'); true", await_promise=False)
    if ending == "tray":
        Tray(desktop, app).pick("Quit Quillomar")
        assert app.wait_exit(30) == 0
    else:
        # What the page stored a second ago is written before the process ends.
        time.sleep(1)
        os.kill(app.pid, signal.SIGTERM)
        assert app.wait_exit(5) == 0

    again = launch(home=app.home)
    devtools = open_live_page(again)
    cookies = devtools.evaluate("document.cookie", await_promise=False)[1]
    assert "login=kept" in cookies
    assert "session=kept" in cookies
    assert devtools.evaluate("localStorage.getItem('draft')", await_promise=False) == ("ok", "hello")
