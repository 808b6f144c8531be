# SPDX-License-Identifier: MIT
"""When the network comes back (NetworkManager's StateChanged to a connected state on the system bus,
here a private bus, or the desktop portal's NetworkMonitor.changed on the session bus) the program
probes at once: the offline page turns into the live page within 2 s of the signal instead of at the
reconnect monitor's next cycle. A live page that is busy or shows a dialog is never reloaded for it:
what the user typed there stays."""
import os
import subprocess
import sys
import time

import pytest

from conftest import HERE, LIVE_URL, OFFLINE_URL, _kill, wait_for
from test_resume import login  # noqa: F401  (fixture: a private system bus with a stand-in logind)


@pytest.fixture
def network(desktop, login):  # noqa: F811
    env = dict(desktop.env, DBUS_SYSTEM_BUS_ADDRESS=login.address)
    proc = subprocess.Popen([sys.executable, "-u", str(HERE / "network_signals.py")], env=env,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        assert proc.stdout.readline().strip() == "ready"
        yield proc
    finally:
        _kill(proc)


def send(network, line):
    network.stdin.write(line + "\n")
    network.stdin.flush()
    assert network.stdout.readline().strip() == "sent"
    return time.monotonic()


@pytest.mark.parametrize("signal", ["state 70", "state 60", "changed"],
                         ids=["network_manager_global", "network_manager_site", "portal_network_monitor"])
def test_the_network_coming_back_brings_the_live_page_back_at_once(launch, platform, login, network, signal):  # noqa: F811
    platform.down()
    app = launch(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": login.address})
    app.wait_url(OFFLINE_URL)
    platform.up()
    sent = send(network, signal)
    app.wait_url(LIVE_URL, timeout=10)
    assert time.monotonic() - sent < 2.0, "the live page came with a monitor cycle, not with the network's return"


QUESTION_TITLE = "Page not responding"


def type_into_page(app, devtools, wid, text):
    """A text area over the whole live page, focused by a real click in the window and filled by real
    key presses; window.before marks the document, so a reload shows."""
    devtools.evaluate("window.before = 1; document.body.insertAdjacentHTML('beforeend',"
                      " '<textarea id=typed style=\"position:fixed;inset:0;width:100%;height:100%\"></textarea>');"
                      " true", await_promise=False)
    x, y, w, h = app.desktop.geometry(wid)
    app.desktop.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    wait_for(lambda: devtools.evaluate("document.activeElement.id", await_promise=False) == ("ok", "typed"), 20,
             message="the text area focused by the click")
    app.desktop.x("xdotool", "type", "--delay", "40", text)
    wait_for(lambda: devtools.evaluate("typed.value", await_promise=False) == ("ok", text), 20,
             message="the typed text in the page")


def page_dialogs(app):
    """The page's own dialogs on the screen (the engine titles them "Javascript Alert - <address>" and so on)."""
    return [w for w in app.desktop.windows_of(app.pid) if app.desktop.is_viewable(w) and
            app.desktop.x("xdotool", "getwindowname", str(w), check=False).startswith("Javascript ")]


# What the live page is doing when the network comes back: busy with a script for 4 s, or waiting
# for the user in one of its own dialogs, which a real key press answers afterwards.
BUSY_PAGES = {
    "busy_script": "setTimeout(() => { const end = Date.now() + 4000; while (Date.now() < end) {} }, 100)",
    "alert": "setTimeout(() => alert('A message from the page'), 100)",
    "confirm": "setTimeout(() => { window.confirmed = confirm('Go on?'); }, 100)",
}


@pytest.mark.parametrize("doing", BUSY_PAGES.values(), ids=BUSY_PAGES.keys())
def test_the_network_coming_back_leaves_a_busy_live_page_and_what_was_typed_alone(
        launch, platform, login, network, doing):  # noqa: F811
    platform.up()
    app = launch(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": login.address})
    wid = app.window()
    app.wait_url(LIVE_URL)
    devtools = app.devtools()
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"), 30,
             message="the live page loaded")
    type_into_page(app, devtools, wid, "half a message")
    devtools.evaluate(doing + "; true", await_promise=False)
    dialog = None
    if "alert" in doing or "confirm" in doing:
        dialog = wait_for(lambda: next(iter(page_dialogs(app)), None), 20, message="the page's dialog")
    else:
        time.sleep(0.5)
    send(network, "changed")
    # Past the time the window gives the page to answer: no reload, and no question for a page that
    # is only busy or waits for the user.
    time.sleep(10)
    assert not app.desktop.windows_of(app.pid, QUESTION_TITLE)
    if dialog:
        app.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), check=False)
        app.desktop.x("xdotool", "key", "--clearmodifiers", "Return")
        wait_for(lambda: not page_dialogs(app), 20, message="the page's dialog answered")
    assert devtools.evaluate("[window.before, typed.value]", await_promise=False, timeout=20) == \
        ("ok", [1, "half a message"])
    assert app.devtools().current_url() == LIVE_URL
