# SPDX-License-Identifier: MIT
"""When the network comes back (NetworkManager's StateChanged to a connected state on the system bus,
here a private bus, or the desktop portal's NetworkMonitor.changed on the session bus) the program
probes at once: the offline page turns into the live page within 2 s of the signal instead of at the
reconnect monitor's next cycle."""
import os
import subprocess
import sys
import time

import pytest

from conftest import HERE, LIVE_URL, OFFLINE_URL, _kill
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
