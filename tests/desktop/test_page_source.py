# SPDX-License-Identifier: MIT
"""Which page the main window shows: the startup choice and the reconnect monitor, on the real
binary with the stand-in platform in the test's own network namespace."""
import time

from conftest import LIVE_URL, OFFLINE_URL, wait_for

# The monitor's period, one probe attempt, and room for a loaded machine.
RECONNECT_BOUND = 5 + 1.5 + 10


def test_platform_down_at_start_shows_the_offline_bundle(launch, platform):
    platform.down()
    app = launch()
    app.wait_url(OFFLINE_URL)


def test_platform_coming_up_sends_a_hidden_window_live_without_revealing_it(launch, platform, desktop):
    platform.down()
    app = launch()
    wid = app.window()
    app.wait_url(OFFLINE_URL)
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden")

    platform.up()
    started = time.monotonic()
    app.wait_url(LIVE_URL, timeout=RECONNECT_BOUND)
    print(f"offline to live {time.monotonic() - started:.2f}s after the platform came up")

    time.sleep(1)  # a reveal, had it been asked for, is carried out by now
    assert not desktop.is_viewable(wid), "the monitor must not reveal the window"
    assert app.proc.poll() is None


def test_platform_up_at_start_shows_live_and_stays_there_when_it_goes_down(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)

    # Nothing ever sends the window offline by itself: not even a platform that goes away.
    platform.down()
    time.sleep(5 + 1.5 + 1)
    assert app.devtools().current_url() == LIVE_URL
