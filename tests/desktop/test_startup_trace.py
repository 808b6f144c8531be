# SPDX-License-Identifier: MIT
"""The start-up trace (QUILLOMAR_STARTUP_TRACE): the steps on standard error, in the order they happen, and
the window on the screen before the web engine starts, and the setup step's work after the page's request."""
from conftest import LIVE_URL, wait_for

PREFIX = "quillomar-startup "
# The steps of every start on a desktop, in order; page loads follow the window.
STEPS = [
    "exec",
    "guard check done",
    "backend loaded",
    "context built",
    "application object made",
    "colour scheme and accessibility asked",
    "window made",
    "window shown",
    "page bridge made",
    "window exposed",
    "desktop answers in",
    "web profile made",
    "view made, start page requested",
    "first page request sent",
    "setup: launch at login read",
    "setup: guard listener started",
    "setup: tray built",
    "setup: first page chosen",
    "setup step done",
    "settled: login agent file written",
]


def trace(app):
    """[(monotonic seconds, ms since exec, step)] from the application's standard error."""
    lines = [line[len(PREFIX):].split(None, 2) for line in app.stderr().splitlines() if line.startswith(PREFIX)]
    return [(float(mono), float(ms), step) for mono, ms, step in lines]


def test_trace_names_each_step_once_in_order_and_the_window_appears_before_the_setup(launch, platform):
    platform.up()
    app = launch(extra_env={"QUILLOMAR_STARTUP_TRACE": "1"})
    app.wait_url(LIVE_URL)
    finished = "page load finished: " + LIVE_URL
    settled = "settled: login agent file written"
    wait_for(lambda: settled in [step for _, _, step in trace(app)], 60, message="the traced settled step")

    steps = trace(app)
    names = [step for _, _, step in steps]
    assert [name for name in names if name in STEPS] == STEPS
    # The window is drawn before the web engine starts, and before the guard listener, the tray and the
    # probe; the login files wait for the first page's load to end.
    assert names.index("window exposed") < names.index("web profile made")
    assert names.index("window exposed") < names.index("setup: launch at login read")
    # The setup step holds the event loop, from which the engine sends the page's request: it waits for it.
    assert names.index("first page request sent") < names.index("setup: launch at login read")
    assert names.index(finished) > names.index("view made, start page requested")
    assert names.index(settled) > names.index(finished)
    monotonic = [mono for mono, _, _ in steps]
    assert monotonic == sorted(monotonic), "steps out of clock order"
    since_exec = [ms for _, ms, _ in steps]
    assert since_exec[0] == 0 and all(ms >= 0 for ms in since_exec)


def test_without_the_variable_nothing_is_traced(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    assert trace(app) == []
