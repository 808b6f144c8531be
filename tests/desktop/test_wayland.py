# SPDX-License-Identifier: MIT
"""A Wayland session: the program runs as a native Wayland client of Weston's headless compositor
(no X server in reach), shows its page, and a second launch wakes it and exits 0."""
import os
import pathlib
import re
import shutil
import subprocess
import tempfile

import pytest

from conftest import _kill, wait_for


@pytest.fixture
def wayland_session(tmp_path):
    if not shutil.which("weston"):
        pytest.fail("weston is not installed (scripts/packages.sh names it)")
    # A short folder of its own: a Unix socket's path holds at most 107 bytes, which the temporary
    # folder of a test under a parallel worker can already exceed.
    runtime = pathlib.Path(tempfile.mkdtemp(prefix="quillomar-wl-"))
    socket = "quillomar-test-wayland"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["XDG_RUNTIME_DIR"] = str(runtime)
    with open(tmp_path / "weston.log", "w") as log:
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", f"--socket={socket}", "--idle-time=0"],
                                  env=env, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    try:
        wait_for(lambda: (runtime / socket).exists(), 30, message="weston's socket")
        # What a Wayland session sets; DISPLAY is empty, so no X11 fallback is possible.
        yield {"XDG_RUNTIME_DIR": str(runtime), "WAYLAND_DISPLAY": socket, "XDG_SESSION_TYPE": "wayland",
               "DISPLAY": ""}
    finally:
        _kill(weston)
        shutil.rmtree(runtime, ignore_errors=True)


def loaded(pid, name):
    try:
        return name in pathlib.Path(f"/proc/{pid}/maps").read_text()
    except OSError:
        return False


def visibility(app):
    return app.devtools().evaluate("document.visibilityState", await_promise=False)


def test_starts_natively_and_a_second_launch_wakes_it(launch, wayland_session):
    app = launch(extra_env=dict(wayland_session, WAYLAND_DEBUG="1"), wait_window=False)
    wait_for(lambda: loaded(app.pid, "libqwayland"), 60, message="Qt's Wayland platform plugin loaded")
    assert not loaded(app.pid, "libqxcb"), "the X11 platform plugin was loaded"
    wait_for(lambda: visibility(app) == ("ok", "visible"), 60, message="the page shown")
    # The window's app id names the installed desktop entry, so the compositor finds its name and icon.
    assert re.search(r'xdg_toplevel@\d+\.set_app_id\("io\.quillomar\.desktop"\)', app.stderr()), \
        "the window's app id is not io.quillomar.desktop"

    second = launch(home=app.home, extra_env=wayland_session, wait_window=False)
    assert second.wait_exit(30) == 0
    assert second.stderr() == ""
    assert app.proc.poll() is None
    assert visibility(app) == ("ok", "visible")
