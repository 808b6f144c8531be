# SPDX-License-Identifier: MIT
"""The main window is on the screen before the web engine starts; a hidden start maps no window of its own; the
view put into the window afterwards holds the keyboard focus."""
import os
import time

import pytest

from conftest import LIVE_URL, wait_for
from page_input import add_html, open_live_page
from x_map_watch import MapWatch

ENGINE = "QtWebEngineProcess"
TICKS = os.sysconf("SC_CLK_TCK")


def _stat(pid):
    """(parent pid, start time in seconds of boot time) from /proc/PID/stat."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[1]), int(fields[19]) / TICKS


def engine_processes(root):
    """[start time, seconds of boot time] of the web engine's helper processes under root."""
    parents, starts = {}, {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            parents[int(entry)], starts[int(entry)] = _stat(entry)
            if os.path.basename(os.readlink(f"/proc/{entry}/exe")) != ENGINE:
                del starts[int(entry)]
        except (OSError, ValueError, IndexError):
            starts.pop(int(entry), None)

    def under_root(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, 0)
        return False
    return [start for pid, start in starts.items() if under_root(pid)]


def boot_time(monotonic_at):
    return monotonic_at + time.clock_gettime(time.CLOCK_BOOTTIME) - time.monotonic()


@pytest.fixture
def watch(desktop):
    found = MapWatch(desktop.env["DISPLAY"])
    yield found
    found.stop()


def test_the_window_is_mapped_before_the_engines_first_process_starts(launch, platform, watch):
    platform.up()
    since = watch.mark()
    app = launch()
    mapped_at = watch.mapped_at(app.window(), since)
    assert mapped_at is not None, "no map notification of the window"
    app.wait_url(LIVE_URL, timeout=60)
    starts = wait_for(lambda: engine_processes(app.pid), 30, message="the web engine's processes")
    # A process's start time is counted in whole clock ticks, rounded down: an earlier map is
    # strictly earlier than every count.
    assert boot_time(mapped_at) < min(starts), "a web engine process started before the window was mapped"


def test_a_hidden_start_maps_no_window_of_its_own(launch, desktop, platform, watch):
    platform.up()
    since = watch.mark()
    app = launch(args=["--hidden"], wait_window=False)
    app.wait_url(LIVE_URL, timeout=60)
    wait_for(lambda: desktop.windows_of(app.pid), 60, message="the tray icon")
    time.sleep(1)
    own = set(int(wid) for wid in desktop.x("xdotool", "search", "--all", "--pid", str(app.pid), check=False).split())
    mapped = [window for window in watch.mapped_since(since) if window in own or watch.holds_any(window, own)]
    assert mapped == [], "a hidden start mapped a window of its own at top level"


def test_keys_typed_after_the_start_reach_the_page_without_a_click(launch, platform, desktop):
    """The view, put into a window that was already active, holds the keyboard focus."""
    app, devtools, wid = open_live_page(launch, platform)
    wait_for(lambda: desktop.is_focused(wid), 30, message="the window active")
    add_html(devtools, "<textarea id=typed></textarea>")
    devtools.evaluate("document.getElementById('typed').focus(); true", await_promise=False)
    desktop.x("xdotool", "type", "--delay", "50", "abc")
    wait_for(lambda: devtools.evaluate("document.getElementById('typed').value", await_promise=False)[1] == "abc",
             20, interval=0.2, message="the typed keys in the page")
