# SPDX-License-Identifier: MIT
"""Where the tests find the program and the addresses it uses."""
import os
import pathlib

# The folder of the desktop tests, which also holds the stand-in services they start.
HERE = pathlib.Path(__file__).resolve().parent.parent
ROOT = HERE.parent.parent
BINARY = os.environ.get("QUILLOMAR_BINARY") or str(ROOT / "build" / "quillomar-desktop")

LIVE_URL = "https://app.quillomar.ai/chat"
OFFLINE_URL = "quill://localhost/index.html#/chat"
PLATFORM_NAMES = ["app.quillomar.ai", "other.quillomar.ai", "quillomar.ai", "outside.example"]
GUARD_PORT = 45981
