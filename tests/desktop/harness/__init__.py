# SPDX-License-Identifier: MIT
"""Helpers for tests of the real binary on a desktop under Xvfb. Everything here is plain Python
that tests, benchmarks and scripts import; the pytest fixtures built on it are in conftest.py."""
from .app import App, Launcher, make_home
from .certs import make_certs
from .desktop import Desktop, has_tray_owner, running_desktop
from .devtools import DevTools
from .locations import BINARY, GUARD_PORT, HERE, LIVE_URL, OFFLINE_URL, PLATFORM_NAMES, ROOT
from .netns import NetNs, new_netns
from .processes import kill
from .stand_in_platform import Platform
from .waiting import wait_for

__all__ = ["App", "BINARY", "DevTools", "Desktop", "GUARD_PORT", "HERE", "LIVE_URL", "Launcher", "NetNs",
           "OFFLINE_URL", "PLATFORM_NAMES", "Platform", "ROOT", "has_tray_owner", "kill", "make_certs",
           "make_home", "new_netns", "running_desktop", "wait_for"]
