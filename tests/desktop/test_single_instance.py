# SPDX-License-Identifier: MIT
"""A second launch wakes the running copy: it exits 0 without a window, the first window comes back."""
import concurrent.futures
import os
import pathlib
import shutil
import socket
import subprocess
import tempfile
import time

import pytest

from conftest import BINARY, GUARD_PORT, _kill, wait_for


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
AS_OTHER_USER = ["setpriv", f"--reuid={OTHER_UID}", f"--regid={OTHER_UID}", "--clear-groups"]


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
    as_other = AS_OTHER_USER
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


# ---------------------------------------------------------------- every connection of this user

def shown_and_focused(desktop, wid):
    return desktop.is_shown(wid) and desktop.is_focused(wid)


def a_hidden_window(launch, desktop):
    """A running copy whose window was closed to the tray: (app, window id)."""
    app = launch()
    wid = app.window()
    wait_for(lambda: shown_and_focused(desktop, wid), 10, message="the window shown")
    hide_by_closing(desktop, wid)
    return app, wid


def sends_then_closes(data):
    def peer(netns):
        with netns.connect(GUARD_PORT) as s:
            if data:
                s.sendall(data)
    return peer


def silent_then_writing(netns):
    with netns.connect(GUARD_PORT) as s:
        time.sleep(0.5)
        s.sendall(b"SHOW\n")


def two_hundred_at_once(netns):
    def burst():
        # Threads made here share this thread's network namespace.
        def one(_):
            with socket.create_connection(("127.0.0.1", GUARD_PORT), timeout=20) as s:
                s.sendall(b"SHOW\n")
        with concurrent.futures.ThreadPoolExecutor(200) as pool:
            list(pool.map(one, range(200)))
    netns.call_inside(burst)


PEERS = {
    "connect_close": sends_then_closes(b""),
    "show_then_close": sends_then_closes(b"SHOW\n"),
    "other_text": sends_then_closes(b"hello, is anybody there?\n"),
    "17_bytes_and_more": sends_then_closes(b"SHOW\n" + b"x" * 4091),
    "binary": sends_then_closes(bytes(range(256))),
    "silent_then_writing": silent_then_writing,
    "200_at_once": two_hundred_at_once,
}


def guard_queue_length(netns):
    """Connections waiting in the guard port's listen queue."""
    out = netns.run(["ss", "-Htln", f"sport = :{GUARD_PORT}"], capture_output=True, text=True).stdout.split()
    return int(out[1]) if len(out) > 1 else None


@pytest.mark.parametrize("peer", list(PEERS.values()), ids=list(PEERS))
def test_every_connection_of_this_user_reveals_the_window(launch, desktop, netns, peer):
    app, wid = a_hidden_window(launch, desktop)
    peer(netns)
    wait_for(lambda: shown_and_focused(desktop, wid), 10, message="the window revealed")
    # Every connection was served (none waits in the queue) and the copy still answers the next one.
    wait_for(lambda: guard_queue_length(netns) == 0, 20, message="the guard's queue served")
    hide_by_closing(desktop, wid)
    sends_then_closes(b"SHOW\n")(netns)
    wait_for(lambda: shown_and_focused(desktop, wid), 10, message="the window revealed again")
    assert app.proc.poll() is None
    assert desktop.windows_of(app.pid, "Quillomar") == [wid]


OTHER_USERS_PEER = """
import socket
s = socket.create_connection(("127.0.0.1", %d), timeout=10)
s.sendall(b"SHOW\\n")
try:
    while s.recv(64):
        pass
except ConnectionResetError:
    pass
print("closed by the copy", flush=True)
""" % GUARD_PORT


def test_a_connection_of_another_user_does_not_reveal_the_window(launch, desktop, netns):
    app, wid = a_hidden_window(launch, desktop)
    peer = netns.popen([*AS_OTHER_USER, "/usr/bin/python3", "-c", OTHER_USERS_PEER], stdout=subprocess.PIPE, text=True)
    try:
        out, _ = peer.communicate(timeout=20)
    finally:
        _kill(peer)
    assert out.strip() == "closed by the copy"
    time.sleep(2)  # a reveal would have come by now
    assert not desktop.is_viewable(wid)
    # The copy still answers this user.
    sends_then_closes(b"SHOW\n")(netns)
    wait_for(lambda: shown_and_focused(desktop, wid), 10, message="the window revealed for this user")
    assert app.proc.poll() is None


OTHER_USERS_LISTENER = """
import socket, sys
if sys.argv[1] == "ipv4":
    s = socket.socket(socket.AF_INET)
    s.bind(("127.0.0.1", %d))
else:
    s = socket.socket(socket.AF_INET6)
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)  # dual-stack: takes the IPv4 port too
    s.bind(("::", %d))
s.listen(16)
print("ready", flush=True)
held = []
while True:
    held.append(s.accept()[0])
    print("accepted", flush=True)
""" % (GUARD_PORT, GUARD_PORT)


@pytest.mark.parametrize("stack", ["ipv4", "dual_stack_ipv6"])
def test_another_users_listener_on_the_port_leaves_this_user_a_copy_of_its_own(launch, desktop, netns, tmp_path,
                                                                            stack):
    listener = netns.popen([*AS_OTHER_USER, "/usr/bin/python3", "-c", OTHER_USERS_LISTENER, stack],
                           stdout=subprocess.PIPE, text=True)
    try:
        assert listener.stdout.readline().strip() == "ready"
        app = launch(extra_env=own_runtime_folder(tmp_path))
        wid = app.window()
        wait_for(lambda: desktop.is_shown(wid), 20, message="this user's own window shown")
        time.sleep(1)
        assert app.proc.poll() is None
    finally:
        _kill(listener)
    assert "accepted" not in listener.stdout.read(), "this user's launch connected to the other user's listener"


def test_a_launch_hands_off_to_a_listener_that_never_reads_or_closes_and_ends_at_once(launch, netns):
    def listen():
        s = socket.socket()
        s.bind(("127.0.0.1", GUARD_PORT))
        s.listen(8)
        return s
    listening = netns.call_inside(listen)
    try:
        started = time.monotonic()
        app = launch(wait_window=False)
        assert app.wait_exit(timeout=10) == 0
        took = time.monotonic() - started
        assert took < 1.0, f"the launch took {took:.2f} s"
        assert app.stderr() == ""
        # What it left in the queue: the wake-up message, then the end of the stream.
        listening.settimeout(5)
        connection, _ = listening.accept()
        with connection:
            connection.settimeout(5)
            received = b""
            while chunk := connection.recv(64):
                received += chunk
        assert received == b"SHOW\n"
    finally:
        listening.close()
