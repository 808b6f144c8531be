# SPDX-License-Identifier: MIT
"""Fixtures for tests of the real binary on a desktop (the helpers they use are in harness/).

Fixtures:
  desktop   (session) Xvfb + private D-Bus session + openbox + trayer; .env holds DISPLAY etc.
  certs     (session) a throw-away CA and a server certificate for the platform's names.
  netns     a network namespace of the test's own: loopback only, the platform's names mapped to
            127.0.0.1 and a resolver that answers nothing, so no packet leaves the machine.
  platform  the stand-in HTTPS platform on 127.0.0.1:443 inside netns: .up(), .down(), .silent(),
            .bad_gateway(), .resetting().
  launch    starts the real binary in netns on desktop with a fresh HOME that trusts the test CA;
            returns an App (window queries, DevTools page access, exit status).
"""
import pytest

# Every helper the tests import from here, as before the helpers had a package of their own.
from harness import (  # noqa: F401
    App, BINARY, DevTools, Desktop, GUARD_PORT, HERE, LIVE_URL, Launcher, NetNs, OFFLINE_URL, PLATFORM_NAMES,
    Platform, ROOT, make_certs, make_home, running_desktop, wait_for)
from harness.app import _devtools_ports  # noqa: F401
from harness.desktop import has_tray_owner as _has_tray_owner  # noqa: F401
from harness.netns import _CLONE_NEWNET, _libc, _netns_counter, new_netns  # noqa: F401
from harness.processes import kill as _kill  # noqa: F401


@pytest.fixture(scope="session")
def desktop(tmp_path_factory):
    with running_desktop(tmp_path_factory.mktemp("desktop")) as d:
        yield d


@pytest.fixture(scope="session")
def certs(tmp_path_factory):
    return make_certs(tmp_path_factory.mktemp("certs"), "Quillomar Test CA")


@pytest.fixture
def netns():
    ns = new_netns()
    try:
        yield ns
    finally:
        ns.delete()


@pytest.fixture
def platform(netns, certs):
    p = Platform(netns, certs)
    try:
        yield p
    finally:
        p.down()


@pytest.fixture
def launch(desktop, netns, certs, tmp_path):
    """launch(home=None, extra_env=None, binary=None, wait_window=True, args=(), on=None) -> App, on the
    session's desktop or on the Desktop `on`; all are stopped after."""
    launcher = Launcher(desktop, netns, certs, tmp_path)
    try:
        yield launcher.start
    finally:
        launcher.stop_all()
