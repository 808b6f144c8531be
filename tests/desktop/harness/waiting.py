# SPDX-License-Identifier: MIT
"""Waiting for a condition with a bound, failing the running test when it is overrun."""
import time

import pytest


def wait_for(predicate, timeout, interval=0.1, message="condition"):
    """Polls predicate until it returns something truthy; fails the test after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            pytest.fail(f"timed out after {timeout}s waiting for {message}")
        time.sleep(interval)
