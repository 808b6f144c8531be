# SPDX-License-Identifier: MIT
"""The real binary started for a test: its HOME, its environment and what the test asks of it."""
import itertools
import pathlib
import subprocess
import tempfile

import pytest

from .devtools import DevTools
from .locations import BINARY
from .processes import kill
from .waiting import wait_for


class App:
    def __init__(self, desktop, netns, home, env, proc, devtools_port, log_dir):
        self.desktop = desktop
        self.netns = netns
        self.home = home
        self.env = env
        self.proc = proc
        self.devtools_port = devtools_port
        self.log_dir = log_dir
        self._devtools = None

    @property
    def pid(self):
        return self.proc.pid

    def window(self, timeout=60):
        """The main window's X id, once it is mapped."""
        return wait_for(lambda: next(iter(self.desktop.windows_of(self.pid, "Quillomar")), None),
                        timeout, message="the Quillomar window")

    def devtools(self):
        if self._devtools is None:
            self._devtools = DevTools(self.netns, self.devtools_port).attach()
            self._devtools.app = self  # the app it drives, for helpers that act as the app's user
        return self._devtools

    def wait_url(self, expected, timeout=30):
        return wait_for(lambda: self.devtools().current_url() == expected, timeout, interval=0.25,
                        message=f"page address {expected}")

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(f"the application did not exit within {timeout}s")

    def stderr(self):
        return (self.log_dir / "stderr.txt").read_text(errors="replace")

    def stop(self):
        if self._devtools:
            self._devtools.close()
        kill(self.proc)


_devtools_ports = itertools.count(9300)


def make_home(base, certs):
    """A HOME whose web engine trusts the test CA."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=base))
    nssdb = home / ".pki" / "nssdb"
    nssdb.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{nssdb}", "--empty-password"], check=True,
                   capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{nssdb}", "-n", "quillomar-test-ca", "-t", "C,,",
                    "-i", str(certs / "ca.pem")], check=True, capture_output=True)
    return home



class Launcher:
    """Starts the real binary in netns on a desktop for one test, and stops every copy it started.
    Each copy gets a DevTools port of its own; the ports are inside netns, so test processes side
    by side may use the same numbers."""

    def __init__(self, desktop, netns, certs, base):
        self.desktop = desktop
        self.netns = netns
        self.certs = certs
        self.base = base
        self.apps = []

    def start(self, home=None, extra_env=None, binary=None, wait_window=True, args=(), on=None):
        """A new App on the test's desktop, or on the Desktop `on`; with a fresh HOME unless home is
        given; once its window is mapped unless wait_window is False."""
        home = pathlib.Path(home) if home else make_home(self.base, self.certs)
        port = next(_devtools_ports)
        log_dir = pathlib.Path(tempfile.mkdtemp(prefix="app-", dir=self.base))
        env = dict((on or self.desktop).env)
        env.update({
            "HOME": str(home),
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{port}",
            "QT_QUICK_BACKEND": "software",
            "XDG_DATA_HOME": str(home / ".local" / "share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_STATE_HOME": str(home / ".local" / "state"),
        })
        env.update(extra_env or {})
        with open(log_dir / "stdout.txt", "w") as out, open(log_dir / "stderr.txt", "w") as err:
            proc = self.netns.popen([binary or BINARY, *args], env=env, stdout=out, stderr=err, cwd=str(home))
        app = App(on or self.desktop, self.netns, home, env, proc, port, log_dir)
        self.apps.append(app)
        if wait_window:
            app.window()
        return app

    def stop_all(self):
        for app in self.apps:
            app.stop()
