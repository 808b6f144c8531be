# SPDX-License-Identifier: MIT
"""A network namespace of a test's own: loopback only, the platform's names on 127.0.0.1."""
import ctypes
import itertools
import os
import pathlib
import shutil
import socket
import subprocess
import threading

from .locations import PLATFORM_NAMES

_libc = ctypes.CDLL(None, use_errno=True)
_CLONE_NEWNET = 0x40000000
_netns_counter = itertools.count()


class NetNs:
    def __init__(self, name):
        self.name = name
        subprocess.run(["ip", "netns", "add", name], check=True)
        subprocess.run(["ip", "-n", name, "link", "set", "lo", "up"], check=True)
        etc = pathlib.Path("/etc/netns") / name
        etc.mkdir(parents=True, exist_ok=True)
        (etc / "hosts").write_text("127.0.0.1 localhost\n127.0.0.1 " + " ".join(PLATFORM_NAMES) + "\n")
        # Nothing answers on the namespace's loopback port 53: unknown names fail, nothing leaves.
        (etc / "resolv.conf").write_text("nameserver 127.0.0.1\noptions timeout:1 attempts:1\n")

    def command(self, args):
        return ["ip", "netns", "exec", self.name, *args]

    def popen(self, args, **kwargs):
        return subprocess.Popen(self.command(args), start_new_session=True, **kwargs)

    def run(self, args, **kwargs):
        return subprocess.run(self.command(args), **kwargs)

    def call_inside(self, fn):
        """Runs fn on a thread that has entered the namespace; sockets it makes stay there."""
        result = {}

        def body():
            fd = os.open(f"/var/run/netns/{self.name}", os.O_RDONLY)
            try:
                if _libc.setns(fd, _CLONE_NEWNET) != 0:
                    raise OSError(ctypes.get_errno(), "setns failed")
                result["value"] = fn()
            except BaseException as error:  # handed to the caller
                result["error"] = error
            finally:
                os.close(fd)

        thread = threading.Thread(target=body)
        thread.start()
        thread.join()
        if "error" in result:
            raise result["error"]
        return result["value"]

    def connect(self, port, host="127.0.0.1", timeout=5.0):
        """A TCP connection to host:port inside the namespace."""
        return self.call_inside(lambda: socket.create_connection((host, port), timeout=timeout))

    def can_connect(self, port, host="127.0.0.1"):
        try:
            self.connect(port, host, timeout=0.5).close()
            return True
        except OSError:
            return False

    def delete(self):
        subprocess.run(["ip", "netns", "delete", self.name], check=False)
        shutil.rmtree(pathlib.Path("/etc/netns") / self.name, ignore_errors=True)



def new_netns():
    """A namespace under a name no other test process on this machine uses at the same time."""
    return NetNs(f"qd{os.getpid()}n{next(_netns_counter)}")
