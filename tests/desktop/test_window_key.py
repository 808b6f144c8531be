# SPDX-License-Identifier: MIT
"""The desktop-wide key on X11 without a global-shortcuts portal: Ctrl+Alt+Q, grabbed from the X server,
shows and focuses the window from anywhere or hides it when it has the focus; when another program
holds the key the program gives it up with one line on standard error."""
import subprocess
import sys
import time

import pytest

from conftest import HERE, _kill, wait_for
from page_input import open_live_page

KEY = "ctrl+alt+q"
REFUSAL = "quillomar-desktop: Ctrl+Alt+Q is held by another program: the key that shows and hides the window stays off"


def press(desktop, key=KEY):
    desktop.x("xdotool", "key", "--delay", "80", key)


@pytest.fixture
def keyed(launch, platform, desktop):
    """The app on its live page, shown and focused, after the key first hid it: (app, window id)."""
    app, _, wid = open_live_page(launch, platform)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window focused")
    # The program grabs the key shortly after its start, on a thread of its own; a press before that
    # goes to the focused window, where Ctrl+Alt+Q does nothing. So the key is pressed until a press
    # hides the window: the first that reaches the grab.
    def hidden_by_a_press():
        press(desktop)
        return wait_until(lambda: not desktop.is_viewable(wid), 1)
    wait_for(hidden_by_a_press, 20, interval=0, message="a press of the key to hide the window")
    press(desktop)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the window shown and focused")
    return app, wid


def wait_until(predicate, timeout):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def test_the_key_hides_a_focused_window_and_brings_it_back_focused(keyed, desktop):
    app, wid = keyed
    press(desktop)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")
    press(desktop)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the window shown and focused")
    assert app.proc.poll() is None


def test_the_key_restores_a_minimized_window(keyed, desktop):
    app, wid = keyed
    desktop.minimize(wid)
    wait_for(lambda: desktop.is_iconic(wid), 10, message="the window minimized")
    press(desktop)
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the window shown and focused")


def test_the_key_brings_a_window_behind_another_one_to_the_front(keyed, desktop):
    from Xlib import X, display as xdisplay
    app, wid = keyed
    conn = xdisplay.Display(desktop.env["DISPLAY"])
    try:
        other = conn.screen().root.create_window(0, 0, 1920, 1080, 0, conn.screen().root_depth, X.InputOutput,
                                                 X.CopyFromParent)
        other.set_wm_name("Another program")
        other.map()
        conn.sync()
        wait_for(lambda: desktop.active_window() == other.id, 10, message="the other window focused")
        press(desktop)
        wait_for(lambda: desktop.is_focused(wid), 10, message="the Quillomar window focused")
        assert desktop.is_shown(wid)
    finally:
        conn.close()


def test_a_key_held_by_another_program_is_given_up_with_one_line(launch, platform, desktop):
    holder = subprocess.Popen([sys.executable, str(HERE / "key_grabber.py")], env=desktop.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        assert holder.stdout.readline().strip() == "ready"
        app, _, wid = open_live_page(launch, platform)
        wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window focused")
        wait_for(lambda: REFUSAL in app.stderr(), 20, message="the refusal on standard error")
        press(desktop)
        assert holder.stdout.readline().strip() == "pressed"  # the holder keeps the key
        time.sleep(1)  # a toggle, had the program heard the press, is carried out by now
        assert desktop.is_shown(wid) and app.proc.poll() is None
        assert [line for line in app.stderr().splitlines() if "Ctrl+Alt+Q" in line] == [REFUSAL]
    finally:
        _kill(holder)


@pytest.fixture
def private_bus(tmp_path):
    """A session bus of the test's own: its address."""
    daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        yield daemon.stdout.readline().strip()
    finally:
        _kill(daemon)


@pytest.fixture
def portal(private_bus, desktop):
    """start(mode) runs the stand-in global-shortcuts portal on the private bus; returns its process."""
    procs = []

    def start(mode):
        env = dict(desktop.env, DBUS_SESSION_BUS_ADDRESS=private_bus)
        proc = subprocess.Popen([sys.executable, str(HERE / "shortcuts_portal.py"), mode], env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                start_new_session=True)
        procs.append(proc)
        assert proc.stdout.readline().strip() == "ready"
        return proc

    try:
        yield start
    finally:
        for proc in procs:
            _kill(proc)


def lines_until(proc, last):
    """The portal's lines up to and with the first that starts with last."""
    lines = []
    while not (lines and lines[-1].startswith(last)):
        line = proc.stdout.readline()
        assert line, f"the portal ended before {last!r}: {lines}"
        lines.append(line.strip())
    return lines


def x11_key_is_free(desktop):
    """Whether nobody holds Ctrl+Alt+Q on the X server: another client can take it (and gives it up at once)."""
    probe = subprocess.Popen([sys.executable, str(HERE / "key_grabber.py")], env=desktop.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        return probe.stdout.readline().strip() == "ready"
    finally:
        _kill(probe)


def test_with_the_portal_the_key_is_the_desktops_and_no_x11_grab_is_made(launch, platform, desktop, portal,
                                                                           private_bus):
    shortcuts = portal("accept")
    platform.up()
    app = launch(extra_env={"DBUS_SESSION_BUS_ADDRESS": private_bus})
    wid = app.window()
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window focused")
    assert lines_until(shortcuts, "bind") == [
        "register io.quillomar.desktop", "create", "response 0",
        "bind toggle-window CTRL+ALT+q Show or hide the Quillomar window"]
    # The shortcut is the program's once the user's answer is sent; a desktop sends no press before.
    assert lines_until(shortcuts, "response") == ["response 0"]

    shortcuts.stdin.write("activate\n")
    shortcuts.stdin.flush()
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")
    shortcuts.stdin.write("activate\n")
    shortcuts.stdin.flush()
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the window shown and focused")
    # The portal's key is the only one: Ctrl+Alt+Q stays free on the X server.
    assert x11_key_is_free(desktop)
    assert "Ctrl+Alt+Q" not in app.stderr()


def test_a_cancelled_dialog_leaves_the_key_off_without_an_x11_grab(launch, platform, desktop, portal, private_bus):
    shortcuts = portal("cancel")
    platform.up()
    app = launch(extra_env={"DBUS_SESSION_BUS_ADDRESS": private_bus})
    wid = app.window()
    assert lines_until(shortcuts, "bind")[-1].startswith("bind toggle-window")
    cancelled = "quillomar-desktop: the desktop's dialog was cancelled: the key that shows and hides the window stays off"
    wait_for(lambda: cancelled in app.stderr(), 20, message="the cancel on standard error")
    assert x11_key_is_free(desktop)
    press(desktop)
    time.sleep(1)  # a toggle, had one been asked for, is carried out by now
    assert desktop.is_shown(wid)
