# SPDX-License-Identifier: MIT
"""A desktop that offers no system tray (openbox without a tray host): closing the window minimizes
it, so the taskbar can bring it back; once a tray host appears, closing hides into the tray again."""
import pytest

from conftest import running_desktop, wait_for
from test_tray import Tray


@pytest.fixture
def bare_desktop(tmp_path):
    with running_desktop(tmp_path, tray=False) as d:
        yield d


def test_close_minimizes_until_a_tray_host_appears(launch, bare_desktop):
    d = bare_desktop
    app = launch(on=d)
    wid = app.window()
    wait_for(lambda: d.is_shown(wid) and d.is_focused(wid), 20, message="the window shown and focused")

    d.close(wid)
    wait_for(lambda: d.is_iconic(wid), 10, message="the window minimized")
    assert app.proc.poll() is None

    # A second launch brings it back, as the taskbar would.
    second = launch(home=app.home, wait_window=False, on=d)
    assert second.wait_exit(30) == 0
    wait_for(lambda: d.is_shown(wid) and d.is_focused(wid), 20, message="the window restored and focused")

    d.start_tray()
    tray = Tray(d, app)  # the tray icon embeds itself in the new host
    d.close(wid)
    wait_for(lambda: not d.is_viewable(wid), 10, message="the window hidden into the tray")
    assert not d.is_iconic(wid)
    tray.click(1)
    wait_for(lambda: d.is_shown(wid) and d.is_focused(wid), 20, message="the window shown from the tray")


def test_hidden_start_without_a_tray_starts_minimized(launch, bare_desktop):
    d = bare_desktop
    app = launch(on=d, args=["--hidden"])
    wid = app.window()
    wait_for(lambda: d.is_iconic(wid), 20, message="the window minimized")
    assert not d.is_focused(wid)
