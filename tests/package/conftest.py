# SPDX-License-Identifier: MIT
"""The package tests use the desktop tests' fixtures (Xvfb desktop, network namespace, launcher).
Their conftest.py is loaded under a name of its own, since both files are called conftest.py, with
its folder on the path for the helpers package it imports (tests/desktop/harness)."""
import importlib.util
import pathlib
import sys

_DESKTOP = pathlib.Path(__file__).resolve().parent.parent / "desktop"
sys.path.insert(0, str(_DESKTOP))
_HARNESS = _DESKTOP / "conftest.py"
_spec = importlib.util.spec_from_file_location("quillomar_desktop_harness", _HARNESS)
harness = importlib.util.module_from_spec(_spec)
sys.modules[_spec.name] = harness
_spec.loader.exec_module(harness)

# The harness's fixtures, made visible to the tests of this folder.
from quillomar_desktop_harness import certs, desktop, launch, netns  # noqa: E402,F401
