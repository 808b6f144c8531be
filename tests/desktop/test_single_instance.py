# SPDX-License-Identifier: MIT
"""A second launch wakes the running copy: it exits 0 without a window, the first window comes back."""
import time

import pytest

from conftest import wait_for


def libraries_loaded(trace_dir):
    """Every shared object the dynamic loader opened, from LD_DEBUG=files traces."""
    loaded = set()
    for trace in trace_dir.glob("trace.*"):
        for line in trace.read_text(errors="replace").splitlines():
            if "file=" in line:
                loaded.add(line.split("file=", 1)[1].split()[0])
    return loaded


def hide_by_closing(desktop, wid):
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden by a close")


def hide_by_minimizing(desktop, wid):
    desktop.minimize(wid)
    wait_for(lambda: desktop.is_iconic(wid), 10, message="the window minimized")


@pytest.mark.parametrize("hide", [hide_by_closing, hide_by_minimizing], ids=["closed", "minimized"])
def test_second_launch_exits_zero_and_brings_the_first_window_back(launch, desktop, tmp_path, hide):
    first = launch()
    wid = first.window()
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the first window shown")
    hide(desktop, wid)
    assert not desktop.is_shown(wid)

    # The loader's trace shows what the second launch loaded: a copy that opens no window
    # never loads the desktop shell or any toolkit library.
    traces = tmp_path / "second-launch-trace"
    traces.mkdir()
    second = launch(home=first.home, wait_window=False,
                    extra_env={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": str(traces / "trace")})
    assert second.wait_exit(timeout=10) == 0
    assert second.stderr() == ""
    loaded = libraries_loaded(traces)
    assert loaded, "the loader trace is empty"
    assert not [name for name in loaded if "Qt" in name or "quillomar-shell" in name]

    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10,
             message="the first window shown and focused again")
    assert first.proc.poll() is None
    assert desktop.windows_of(first.pid, "Quillomar") == [wid]


@pytest.mark.parametrize("apart", [0.0, 0.15], ids=["together", "150ms_apart"])
def test_two_launches_close_together_leave_one_copy_and_one_window(launch, desktop, apart):
    first = launch(wait_window=False)
    time.sleep(apart)
    second = launch(home=first.home, wait_window=False)
    # One of the two claimed the guard first; the other woke it and ended.
    launches = [first, second]
    wait_for(lambda: sum(app.proc.poll() is not None for app in launches) == 1, 60,
             message="one of the two launches ended")
    ended = next(app for app in launches if app.proc.poll() is not None)
    running = next(app for app in launches if app.proc.poll() is None)
    assert ended.wait_exit(timeout=10) == 0
    wid = running.window()
    time.sleep(2)
    assert running.proc.poll() is None
    assert desktop.windows_of(running.pid, "Quillomar") == [wid]
    assert desktop.windows_of(ended.pid) == []
