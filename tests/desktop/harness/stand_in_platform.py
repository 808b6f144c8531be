# SPDX-License-Identifier: MIT
"""The stand-in HTTPS platform, a child process inside a test's network namespace."""
import subprocess

from .locations import HERE
from .processes import kill


class Platform:
    def __init__(self, netns, certs):
        self.netns = netns
        self.certs = certs
        self.proc = None

    def _start(self, mode, host="127.0.0.1"):
        self.down()
        args = ["python3", str(HERE / "platform_server.py"), mode, "--host", host,
                "--cert", str(self.certs / "server.pem"), "--key", str(self.certs / "server.key")]
        self.proc = self.netns.popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "stand-in platform did not start"

    def up(self, host="127.0.0.1"):
        """Serve HTTPS on host:443 (127.0.0.1, where the platform's names lead): the platform answers."""
        self._start("serve", host)

    def silent(self, host="127.0.0.1"):
        """Accept nothing and drop new connections: connects time out (on every loopback
        address with host "0.0.0.0")."""
        self._start("silent", host)

    def bad_gateway(self):
        """Answer every page with 502 Bad Gateway."""
        self._start("502")

    def resetting(self):
        """Accept connections and reset them at once."""
        self._start("reset")

    def down(self):
        """Nothing listens: connects are refused at once."""
        kill(self.proc)
        self.proc = None

