# SPDX-License-Identifier: MIT
"""The command line on the real binary: answers that need no window, and --hidden."""
import time

import pytest

from conftest import wait_for
from test_single_instance import libraries_loaded


def stdout_of(app):
    return (app.log_dir / "stdout.txt").read_text(errors="replace")


def test_version_and_help_answer_without_a_window_or_the_toolkit(launch, desktop, tmp_path):
    traces = tmp_path / "trace"
    traces.mkdir()
    version = launch(args=["--version"], wait_window=False,
                     extra_env={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": str(traces / "trace")})
    assert version.wait_exit(30) == 0
    assert stdout_of(version) == "Quillomar Desktop 0.1.0\n"
    loaded = libraries_loaded(traces)
    assert loaded and not [name for name in loaded if "Qt" in name or "quillomar-shell" in name]
    helped = launch(args=["--help"], wait_window=False)
    assert helped.wait_exit(30) == 0
    assert stdout_of(helped).startswith("Usage: quillomar-desktop [--hidden]\n")
    assert helped.stderr() == ""
    assert desktop.windows_of(version.pid) == [] and desktop.windows_of(helped.pid) == []


@pytest.mark.parametrize("args", [["--version"], ["--help"], ["-h"], ["--bogus"], [""]],
                         ids=["version", "help", "short-help", "unknown", "empty"])
def test_answers_leave_a_running_copys_hidden_window_alone(launch, desktop, args):
    running = launch()
    wid = running.window()
    wait_for(lambda: desktop.is_shown(wid), 20, message="the window shown")
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")

    answer = launch(home=running.home, args=args, wait_window=False)
    status = answer.wait_exit(30)
    if args in (["--bogus"], [""]):
        assert status == 2
        assert stdout_of(answer) == ""
        first, second = answer.stderr().splitlines()[:2]
        assert first.startswith("quillomar-desktop: ") and second.startswith("Usage: ")
    else:
        assert status == 0
    # A wake-up would show the window at once; give it time to show up if it were coming.
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline:
        assert not desktop.is_viewable(wid), "the running copy was woken"
        time.sleep(0.2)
    assert running.proc.poll() is None


def test_hidden_start_shows_no_window_until_a_second_launch(launch, desktop):
    app = launch(args=["--hidden"], wait_window=False)
    # The tray icon is there (a small window of the process); the main window is not shown.
    wait_for(lambda: desktop.windows_of(app.pid), 60, message="the tray icon")
    for wid in desktop.windows_of(app.pid, "Quillomar"):
        assert not desktop.is_viewable(wid)
    app.devtools()  # the page loads all the same

    second = launch(home=app.home, wait_window=False)
    assert second.wait_exit(30) == 0
    wid = app.window()
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window shown and focused")
