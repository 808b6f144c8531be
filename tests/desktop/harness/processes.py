# SPDX-License-Identifier: MIT
"""Ending the processes a test started."""
import os
import signal


def kill(proc):
    """Kills proc's process group (it was started in a session of its own), else proc alone, and
    reaps it. Nothing happens for None or a process that has ended."""
    if proc and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            proc.kill()
        proc.wait()
