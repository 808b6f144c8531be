# SPDX-License-Identifier: MIT
"""The session ends (the user logs out): the session manager tells the application to die.

Qt turns that into a quit of the whole application, the same request that the Quit item of the
macOS application menu makes. The main window refuses every close (a close only hides it), so
the application must end without asking its windows, with status 0. Without that, a session end
with the window shown left the application running.
"""
import os
import signal
import subprocess
import sys

import pytest

from conftest import HERE, LIVE_URL, wait_for


class SessionManager:
    """tests/desktop/session_manager.py in the test's namespace, driven through its pipes."""

    def __init__(self, netns):
        self.proc = netns.popen([sys.executable, "-u", str(HERE / "session_manager.py")],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.proc.stdout.readline().strip()
        assert first.startswith("SESSION_MANAGER="), first
        self.address = first.split("=", 1)[1]
        assert self.address, "the session manager listens on no local ICE socket"

    def expect(self, prefix):
        line = self.proc.stdout.readline().strip()
        assert line.startswith(prefix), f"session manager said {line!r}, expected {prefix}"
        return line

    def die(self):
        self.proc.stdin.write("die\n")
        self.proc.stdin.flush()

    def stop(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
            self.proc.wait()


@pytest.fixture
def session_manager(netns):
    manager = SessionManager(netns)
    try:
        yield manager
    finally:
        manager.stop()


@pytest.mark.parametrize("window", ["shown", "hidden"])
def test_end_of_session_ends_the_application_with_status_zero(launch, desktop, session_manager, window):
    app = launch(extra_env={"SESSION_MANAGER": session_manager.address})
    session_manager.expect("registered")
    wid = app.window()
    if window == "hidden":
        desktop.close(wid)
        wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")
    session_manager.die()
    session_manager.expect("died 1")
    assert app.wait_exit(30) == 0


@pytest.mark.parametrize("number, window", [(signal.SIGTERM, "shown"), (signal.SIGINT, "shown"),
                                            (signal.SIGHUP, "hidden"), (signal.SIGTERM, "hidden")],
                         ids=["SIGTERM-shown", "SIGINT-shown", "SIGHUP-hidden", "SIGTERM-hidden"])
def test_a_termination_signal_ends_the_application_with_status_zero(launch, desktop, platform, number, window):
    """A logout through logind, systemctl --user stop, Ctrl+C, a closed terminal: the way of the
    tray's Quit, within a few seconds."""
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    if window == "hidden":
        wid = app.window()
        desktop.close(wid)
        wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")
    os.kill(app.pid, number)
    assert app.wait_exit(5) == 0


def test_a_second_signal_ends_the_application_at_once(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    os.kill(app.pid, signal.SIGTERM)
    os.kill(app.pid, signal.SIGINT)
    # Whichever of the two the process took second ends it by that signal's default action.
    assert app.wait_exit(5) in (-signal.SIGTERM, -signal.SIGINT)
