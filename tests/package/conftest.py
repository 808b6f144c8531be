# SPDX-License-Identifier: MIT
"""The package tests use the desktop harness of tests/desktop (Xvfb desktop, network namespace,
launcher). It is loaded under a name of its own, since both files are called conftest.py."""
import importlib.util
import pathlib
import sys

_HARNESS = pathlib.Path(__file__).resolve().parent.parent / "desktop" / "conftest.py"
_spec = importlib.util.spec_from_file_location("quillomar_desktop_harness", _HARNESS)
harness = importlib.util.module_from_spec(_spec)
sys.modules[_spec.name] = harness
_spec.loader.exec_module(harness)

# The harness's fixtures, made visible to the tests of this folder.
from quillomar_desktop_harness import certs, desktop, launch, netns  # noqa: E402,F401
