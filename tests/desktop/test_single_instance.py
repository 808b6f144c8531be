# SPDX-License-Identifier: MIT
"""A second launch wakes the running copy: it exits 0 without a window, the first window comes back."""
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

import pytest

from conftest import BINARY, _kill, wait_for


def libraries_loaded(trace_dir):
    """Every shared object the dynamic loader opened, from LD_DEBUG=files traces."""
    loaded = set()
    for trace in trace_dir.glob("trace.*"):
        for line in trace.read_text(errors="replace").splitlines():
            if "file=" in line:
                loaded.add(line.split("file=", 1)[1].split()[0])
    return loaded


def hide_by_closing(desktop, wid):
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden by a close")


def hide_by_minimizing(desktop, wid):
    desktop.minimize(wid)
    wait_for(lambda: desktop.is_iconic(wid), 10, message="the window minimized")


@pytest.mark.parametrize("hide", [hide_by_closing, hide_by_minimizing], ids=["closed", "minimized"])
def test_second_launch_exits_zero_and_brings_the_first_window_back(launch, desktop, tmp_path, hide):
    first = launch()
    wid = first.window()
    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10, message="the first window shown")
    hide(desktop, wid)
    assert not desktop.is_shown(wid)

    # The loader's trace shows what the second launch loaded: a copy that opens no window
    # never loads the desktop shell or any toolkit library.
    traces = tmp_path / "second-launch-trace"
    traces.mkdir()
    second = launch(home=first.home, wait_window=False,
                    extra_env={"LD_DEBUG": "files", "LD_DEBUG_OUTPUT": str(traces / "trace")})
    assert second.wait_exit(timeout=10) == 0
    assert second.stderr() == ""
    loaded = libraries_loaded(traces)
    assert loaded, "the loader trace is empty"
    assert not [name for name in loaded if "Qt" in name or "quillomar-shell" in name]

    wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 10,
             message="the first window shown and focused again")
    assert first.proc.poll() is None
    assert desktop.windows_of(first.pid, "Quillomar") == [wid]


@pytest.mark.parametrize("apart", [0.0, 0.15], ids=["together", "150ms_apart"])
def test_two_launches_close_together_leave_one_copy_and_one_window(launch, desktop, apart):
    first = launch(wait_window=False)
    time.sleep(apart)
    second = launch(home=first.home, wait_window=False)
    # One of the two claimed the guard first; the other woke it and ended.
    launches = [first, second]
    wait_for(lambda: sum(app.proc.poll() is not None for app in launches) == 1, 60,
             message="one of the two launches ended")
    ended = next(app for app in launches if app.proc.poll() is not None)
    running = next(app for app in launches if app.proc.poll() is None)
    assert ended.wait_exit(timeout=10) == 0
    wid = running.window()
    time.sleep(2)
    assert running.proc.poll() is None
    assert desktop.windows_of(running.pid, "Quillomar") == [wid]
    assert desktop.windows_of(ended.pid) == []


def main_window_shown(desktop, pid):
    return [w for w in desktop.windows_of(pid, "Quillomar") if desktop.is_viewable(w)]


def own_runtime_folder(tmp_path):
    """A runtime folder of the test's own: no copy of an earlier test can hold its per-user guard."""
    folder = tmp_path / "runtime"
    folder.mkdir(mode=0o700)
    return {"XDG_RUNTIME_DIR": str(folder)}


def hidden_copy(launch, desktop, how, env):
    """A running copy whose window nobody sees: started with --hidden, or closed to the tray."""
    if how == "started_hidden":
        app = launch(args=["--hidden"], wait_window=False, extra_env=env)
        wait_for(lambda: desktop.windows_of(app.pid), 60, message="the tray icon of the hidden copy")
    else:
        app = launch(extra_env=env)
        hide_by_closing(desktop, app.window())
    assert main_window_shown(desktop, app.pid) == []
    return app


@pytest.mark.parametrize("how", ["started_hidden", "closed_to_tray"])
def test_a_hidden_launch_leaves_the_hidden_copy_hidden(launch, desktop, tmp_path, how):
    env = own_runtime_folder(tmp_path)
    first = hidden_copy(launch, desktop, how, env)
    second = launch(home=first.home, args=["--hidden"], wait_window=False, extra_env=env)
    assert second.wait_exit(timeout=30) == 0
    time.sleep(3)  # a reveal would have come by now
    assert main_window_shown(desktop, first.pid) == []
    assert first.proc.poll() is None


OTHER_UID = 65534  # nobody


@pytest.fixture
def other_user(desktop, netns):
    """Runs the program as another user of this machine on the same display and in the same network
    namespace: a home and a runtime folder of that user's own, and a session bus of its own (a bus
    accepts only the user who started it). The display lets every local client in (Xvfb without an
    authority file). Yields start(args) -> Popen."""
    base = pathlib.Path(tempfile.mkdtemp(prefix="other-user-"))
    os.chmod(base, 0o755)
    home, runtime = base / "home", base / "runtime"
    for folder in (home, runtime):
        folder.mkdir(mode=0o700)
        os.chown(folder, OTHER_UID, OTHER_UID)
    as_other = ["setpriv", f"--reuid={OTHER_UID}", f"--regid={OTHER_UID}", "--clear-groups"]
    env = {k: v for k, v in desktop.env.items() if not k.startswith("QTWEBENGINE_REMOTE")}
    env.update({"HOME": str(home), "XDG_RUNTIME_DIR": str(runtime), "QTWEBENGINE_DISABLE_SANDBOX": "1",
                "QT_QUICK_BACKEND": "software", "USER": "nobody", "LOGNAME": "nobody",
                "DBUS_SESSION_BUS_ADDRESS": f"unix:path={runtime}/bus"})
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env.pop(name, None)
    procs = [subprocess.Popen([*as_other, "dbus-daemon", "--session", "--nofork", f"--address={env['DBUS_SESSION_BUS_ADDRESS']}"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)]
    wait_for(lambda: (runtime / "bus").exists(), 20, message="the other user's session bus")

    def start(args=()):
        log = open(base / "stderr.txt", "w")
        proc = netns.popen([*as_other, BINARY, *args], env=env, cwd=str(home), stdout=subprocess.DEVNULL, stderr=log)
        procs.append(proc)
        return proc

    start.stderr = lambda: (base / "stderr.txt").read_text(errors="replace")
    try:
        yield start
    finally:
        for proc in reversed(procs):
            _kill(proc)
        shutil.rmtree(base, ignore_errors=True)


def test_another_users_launch_gets_its_own_copy_and_leaves_this_one_hidden(launch, desktop, tmp_path, other_user):
    mine = hidden_copy(launch, desktop, "started_hidden", own_runtime_folder(tmp_path))
    theirs = other_user()
    try:
        wid = wait_for(lambda: main_window_shown(desktop, theirs.pid), 90, interval=0.5,
                       message="the other user's own window")[0]
    except BaseException:
        print(other_user.stderr())
        raise
    assert theirs.poll() is None
    assert os.stat(f"/proc/{theirs.pid}").st_uid == OTHER_UID
    wait_for(lambda: desktop.is_shown(wid), 20, message="the other user's window shown")
    time.sleep(2)  # a wake-up of this user's copy would have shown its window by now
    assert main_window_shown(desktop, mine.pid) == []
    assert mine.proc.poll() is None
