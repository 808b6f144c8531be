# SPDX-License-Identifier: MIT
"""After a resume from sleep (logind's PrepareForSleep(false) on the system bus, here a private bus
with a stand-in logind) the program probes at once: the offline page turns into the live page
within 2 s of the signal instead of at the reconnect monitor's next cycle, and a live page that
no longer answers scripts makes the window ask the user to wait or reload. The user's offline choice
stands."""
import os
import pathlib
import subprocess
import sys
import time

import pytest

from conftest import HERE, LIVE_URL, OFFLINE_URL, DevTools, _kill, wait_for
from page_input import wait_loaded
from test_tray import Tray


class Login:
    """tests/desktop/login_manager.py on a bus of its own, used as the system bus."""

    def __init__(self, tmp_path):
        socket_path = tmp_path / "system_bus"
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={socket_path}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        wait_for(socket_path.exists, 20, message="the system bus")
        self.address = f"unix:path={socket_path}"
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.proc = subprocess.Popen([sys.executable, "-u", str(HERE / "login_manager.py")], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                     start_new_session=True)
        assert self.proc.stdout.readline().strip() == "ready"

    def wake(self):
        self.proc.stdin.write("wake\n")
        self.proc.stdin.flush()
        assert self.proc.stdout.readline().strip() == "sent"
        return time.monotonic()

    def stop(self):
        _kill(self.proc)
        _kill(self.bus)


@pytest.fixture
def login(tmp_path):
    manager = Login(tmp_path)
    try:
        yield manager
    finally:
        manager.stop()


def start(launch, login):
    app = launch(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": login.address})
    return app


def test_resume_brings_the_live_page_back_at_once(launch, platform, login):
    platform.down()
    app = start(launch, login)
    app.wait_url(OFFLINE_URL)
    platform.up()
    sent = login.wake()
    app.wait_url(LIVE_URL, timeout=10)
    assert time.monotonic() - sent < 2.0, "the live page came with a monitor cycle, not with the resume"


QUESTION_TITLE = "Page not responding"


def fresh_evaluate(app, expression):
    """The value of expression in the page over a new DevTools connection, or None when the page does
    not answer within 3 s (a call to a hung page never comes back)."""
    probe = None
    try:
        probe = DevTools(app.netns, app.devtools_port).attach(timeout=10)
        status, value = probe.evaluate(expression, await_promise=False, timeout=3)
        return value if status == "ok" else None
    except Exception:
        return None
    finally:
        if probe:
            probe.close()


# The user's answer to the question about a page that no longer answers, by its key (a real key
# press on the question): Wait leaves the page as it is, Reload loads it again.
@pytest.mark.parametrize("key, reloaded", [("w", False), ("r", True)], ids=["wait", "reload"])
def test_resume_asks_whether_to_wait_for_a_live_page_that_no_longer_answers(launch, platform, login, key, reloaded,
                                                                             tmp_path):
    platform.up()
    app = start(launch, login)
    app.wait_url(LIVE_URL)
    devtools = app.devtools()
    wait_loaded(devtools)
    devtools.evaluate("window.before = 1; setTimeout(() => { for (;;) {} }, 200); true", await_promise=False)
    time.sleep(1)
    login.wake()
    devtools.close()
    app._devtools = None
    question = wait_for(lambda: next(iter(app.desktop.windows_of(app.pid, QUESTION_TITLE)), None), 30,
                        message="the question about the silent page")
    if os.environ.get("QUILLOMAR_SCREENSHOTS"):
        app.desktop.screenshot(pathlib.Path(os.environ["QUILLOMAR_SCREENSHOTS"]) / "page-not-responding.png")
    # Nothing was reloaded before the user answered.
    assert fresh_evaluate(app, "typeof window.before") is None
    app.desktop.x("xdotool", "windowactivate", "--sync", str(question), check=False)
    app.desktop.x("xdotool", "key", "--clearmodifiers", f"alt+{key}")
    wait_for(lambda: not app.desktop.windows_of(app.pid, QUESTION_TITLE), 20, message="the question answered")
    if reloaded:
        wait_for(lambda: fresh_evaluate(app, "typeof window.before") == "undefined", 30, interval=0.5,
                 message="the live page loaded again")
    else:
        time.sleep(3)
        assert fresh_evaluate(app, "typeof window.before") is None, "the hung page was left as it was"


def test_resume_leaves_a_live_page_that_answers_alone(launch, platform, login):
    platform.up()
    app = start(launch, login)
    app.wait_url(LIVE_URL)
    devtools = app.devtools()
    wait_loaded(devtools)
    devtools.evaluate("window.before = 1; true", await_promise=False)
    login.wake()
    time.sleep(4)
    assert devtools.evaluate("window.before", await_promise=False) == ("ok", 1)


def test_resume_keeps_the_users_offline_choice(launch, desktop, platform, login):
    platform.up()
    app = start(launch, login)
    app.wait_url(LIVE_URL)
    Tray(desktop, app).pick("Switch to Cached Offline Bundle")
    app.wait_url(OFFLINE_URL)
    login.wake()
    time.sleep(3)
    assert app.devtools().current_url() == OFFLINE_URL
