# SPDX-License-Identifier: MIT
"""A recording stand-in for the desktop's opener (xdg-open), and the app launched with it."""
import os
import stat

from page_input import open_live_page


def fake_browser(tmp_path):
    """An xdg-open that records what it was asked to open; (its folder, the record file)."""
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    record = tmp_path / "opened.txt"
    script = bin_dir / "xdg-open"
    script.write_text(f"#!/bin/sh\necho \"$1\" >> {record}\n")
    script.chmod(script.stat().st_mode | stat.S_IEXEC)
    return bin_dir, record


def opener_env(bin_dir):
    """The environment that puts the recording xdg-open first."""
    return {"PATH": f"{bin_dir}:{os.environ['PATH']}", "BROWSER": str(bin_dir / "xdg-open")}


def launch_with_opener(launch, platform, tmp_path, loaded=True):
    """The app on the live page (loaded unless loaded is False) with a recording xdg-open on its PATH;
    (app, devtools, record)."""
    bin_dir, record = fake_browser(tmp_path)
    app, devtools, _ = open_live_page(launch, platform, loaded, extra_env=opener_env(bin_dir))
    return app, devtools, record


def opened(record):
    """What the opener was asked to open so far, in order."""
    return record.read_text().split() if record.exists() else []
