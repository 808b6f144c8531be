# SPDX-License-Identifier: MIT
"""Shared harness for tests of the real binary on a desktop.

Fixtures:
  desktop   (session) Xvfb + private D-Bus session + openbox + trayer; .env holds DISPLAY etc.
  certs     (session) a throw-away CA and a server certificate for the platform's names.
  netns     a network namespace of the test's own: loopback only, the platform's names mapped to
            127.0.0.1 and a resolver that answers nothing, so no packet leaves the machine.
  platform  the stand-in HTTPS platform on 127.0.0.1:443 inside netns: .up(), .down(), .silent(),
            .bad_gateway(), .resetting().
  launch    starts the real binary in netns on desktop with a fresh HOME that trusts the test CA;
            returns an App (window queries, DevTools page access, exit status).
"""
import contextlib
import ctypes
import itertools
import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import pytest
import websocket

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
BINARY = os.environ.get("QUILLOMAR_BINARY") or str(ROOT / "build" / "quillomar-desktop")

LIVE_URL = "https://app.quillomar.ai/chat"
OFFLINE_URL = "quill://localhost/index.html#/chat"
PLATFORM_NAMES = ["app.quillomar.ai", "other.quillomar.ai", "quillomar.ai", "outside.example"]
GUARD_PORT = 45981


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


def _kill(proc):
    if proc and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            proc.kill()
        proc.wait()


# ---------------------------------------------------------------- desktop

class Desktop:
    def __init__(self, env):
        self.env = env

    def x(self, *args, check=True):
        """Runs an X client tool (xdotool, xprop, xwininfo, wmctrl) on this display."""
        result = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise RuntimeError(f"{args} failed: {result.stderr.strip()}")
        return result.stdout

    def windows_of(self, pid, title=None):
        """Top-level client windows of process pid (optionally with this exact title), largest first."""
        args = ["xdotool", "search", "--all", "--pid", str(pid)]
        if title is not None:
            args += ["--name", f"^{title}$"]
        out = self.x(*args, check=False)
        found = []
        for wid in out.split():
            geometry = self.geometry(int(wid))
            if geometry and geometry[2] > 10 and geometry[3] > 10:
                found.append((geometry[2] * geometry[3], int(wid)))
        return [wid for _, wid in sorted(found, reverse=True)]

    def geometry(self, wid):
        """(x, y, width, height) of a window in root coordinates, or None."""
        out = self.x("xdotool", "getwindowgeometry", "--shell", str(wid), check=False)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        try:
            return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
        except KeyError:
            return None

    def is_viewable(self, wid):
        return "IsViewable" in self.x("xwininfo", "-id", str(wid), check=False)

    def is_iconic(self, wid):
        return "Iconic" in self.x("xprop", "-id", str(wid), "WM_STATE", check=False)

    def is_shown(self, wid):
        return self.is_viewable(wid) and not self.is_iconic(wid)

    def active_window(self):
        out = self.x("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        try:
            return int(out.split()[-1], 16)
        except (IndexError, ValueError):
            return None

    def is_focused(self, wid):
        return self.active_window() == wid

    def close(self, wid):
        """A window-manager close: the window gets WM_DELETE_WINDOW."""
        self.x("wmctrl", "-i", "-c", hex(wid))

    def minimize(self, wid):
        self.x("xdotool", "windowminimize", str(wid))

    def screen_size(self):
        out = self.x("xdotool", "getdisplaygeometry")
        w, h = out.split()
        return int(w), int(h)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True, timeout=30)


@contextlib.contextmanager
def running_desktop(base, tray=True):
    """Xvfb + private D-Bus session + openbox, and trayer unless tray is False; the Desktop's
    start_tray() starts the tray host later. Everything is ended on leaving."""
    procs = []
    env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    env["XDG_RUNTIME_DIR"] = str(base / "runtime")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)

    def start(args, **kwargs):
        proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True, **kwargs)
        procs.append(proc)
        return proc

    try:
        # Xvfb takes the first free display number itself and writes it once it accepts clients, so
        # desktops started side by side (parallel test workers, other users) never share one.
        ready, writer = os.pipe()
        xvfb = start(["Xvfb", "-displayfd", str(writer), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                     pass_fds=(writer,))
        os.close(writer)
        with os.fdopen(ready) as pipe:
            display = pipe.readline().strip()
        if not display.isdigit():
            raise RuntimeError(f"Xvfb did not start (exit status {xvfb.poll()})")
        env["DISPLAY"] = f":{display}"
        bus = base / "bus"
        start(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"])
        wait_for(lambda: bus.exists(), 20, message="dbus")
        env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={bus}"
        start(["openbox", "--sm-disable"])
        d = Desktop(env)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in d.x("xprop", "-root", check=False), 20,
                 message="openbox")

        def start_tray():
            start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                   "--SetDockType", "true", "--expand", "true"])
            wait_for(lambda: _has_tray_owner(d), 20, message="the tray host")

        d.start_tray = start_tray
        if tray:
            start_tray()
        yield d
    finally:
        for proc in reversed(procs):
            _kill(proc)


@pytest.fixture(scope="session")
def desktop(tmp_path_factory):
    with running_desktop(tmp_path_factory.mktemp("desktop")) as d:
        yield d


def _has_tray_owner(d):
    from Xlib import display as xdisplay
    conn = xdisplay.Display(d.env["DISPLAY"])
    try:
        return conn.get_selection_owner(conn.intern_atom("_NET_SYSTEM_TRAY_S0")) != 0
    finally:
        conn.close()


# ---------------------------------------------------------------- certificates

def make_certs(folder, ca_name):
    """A throw-away CA called ca_name and a certificate for the platform's names signed by it, in folder:
    ca.pem, server.pem and server.key."""
    def ssl_run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True, capture_output=True, timeout=60)
    ssl_run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem",
            "-days", "2", "-subj", f"/CN={ca_name}")
    ssl_run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=app.quillomar.ai")
    (folder / "san.ext").write_text("subjectAltName=" + ",".join(f"DNS:{n}" for n in PLATFORM_NAMES) +
                                    "\nextendedKeyUsage=serverAuth\n")
    ssl_run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "san.ext")
    return folder


@pytest.fixture(scope="session")
def certs(tmp_path_factory):
    return make_certs(tmp_path_factory.mktemp("certs"), "Quillomar Test CA")


# ---------------------------------------------------------------- network namespace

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


@pytest.fixture
def netns():
    ns = NetNs(f"qd{os.getpid()}n{next(_netns_counter)}")
    try:
        yield ns
    finally:
        ns.delete()


# ---------------------------------------------------------------- stand-in platform

class Platform:
    def __init__(self, netns, certs):
        self.netns = netns
        self.certs = certs
        self.proc = None

    def _start(self, mode, host="127.0.0.1"):
        self.down()
        args = ["python3", str(HERE / "platform_server.py"), mode, "--host", host,
                "--cert", str(self.certs / "server.pem"), "--key", str(self.certs / "server.key")]
        self.proc = self.netns.popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        assert self.proc.stdout.readline().strip() == "ready", "stand-in platform did not start"

    def up(self, host="127.0.0.1"):
        """Serve HTTPS on host:443 (127.0.0.1, where the platform's names lead): the platform answers."""
        self._start("serve", host)

    def silent(self, host="127.0.0.1"):
        """Accept nothing and drop new connections: connects time out (on every loopback
        address with host "0.0.0.0")."""
        self._start("silent", host)

    def bad_gateway(self):
        """Answer every page with 502 Bad Gateway."""
        self._start("502")

    def resetting(self):
        """Accept connections and reset them at once."""
        self._start("reset")

    def down(self):
        """Nothing listens: connects are refused at once."""
        _kill(self.proc)
        self.proc = None


@pytest.fixture
def platform(netns, certs):
    p = Platform(netns, certs)
    try:
        yield p
    finally:
        p.down()


# ---------------------------------------------------------------- the application

class DevTools:
    """A Chrome DevTools protocol session with the app's main page, over the namespace."""

    def __init__(self, netns, port):
        self.netns = netns
        self.port = port
        self.ws = None
        self.ids = itertools.count(1)

    def _http_json(self, path):
        sock = self.netns.connect(self.port, timeout=5)
        try:
            sock.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\n"
                         "Connection: close\r\n\r\n".encode())
            data = b""
            while b"\r\n\r\n" not in data and (chunk := sock.recv(65536)):
                data += chunk
            head, body = data.split(b"\r\n\r\n", 1)
            length = int(next(line.split(b":", 1)[1] for line in head.split(b"\r\n")
                              if line.lower().startswith(b"content-length:")))
            while len(body) < length and (chunk := sock.recv(65536)):
                body += chunk
        finally:
            sock.close()
        return json.loads(body)

    def targets(self):
        # Pages of the program's own that are never shown: a hidden developer tools front end (the live
        # colour scheme), and the reachability check behind a proxy auto-configuration, which until its load
        # commits is a second page on about:blank, then no choice.
        pages = [t for t in self._http_json("/json")
                 if t.get("type") == "page" and not t.get("url", "").startswith("devtools://")
                 and not t.get("url", "").endswith("#reachability")]
        return [t for t in pages if t.get("url") != "about:blank"] if len(pages) > 1 else pages

    def attach(self, timeout=60):
        def first_page():
            try:
                return self.targets()
            except (OSError, ValueError, IndexError):
                return None
        target = wait_for(first_page, timeout, interval=0.3, message="a DevTools page target")[0]
        sock = self.netns.connect(self.port, timeout=10)
        self.ws = websocket.create_connection(target["webSocketDebuggerUrl"], socket=sock, timeout=60)
        return self

    # While a navigation takes the page to another site, newer engines (Qt WebEngine 6.8) refuse page
    # commands with this answer until the new document commits, a fraction of a second later, on the
    # same target and session. A refused command has not run, so it is sent again.
    BETWEEN_DOCUMENTS = "Not attached to an active page"

    def call(self, method, timeout=60, **params):
        deadline = time.monotonic() + timeout
        while True:
            error, result = self._call_once(method, timeout, params)
            if error is None:
                return result
            if error.get("message") != self.BETWEEN_DOCUMENTS or time.monotonic() > deadline:
                raise RuntimeError(f"{method}: {error}")
            time.sleep(0.05)

    def _call_once(self, method, timeout, params):
        """(error, None) or (None, result) of one command."""
        message_id = next(self.ids)
        self.ws.settimeout(timeout)
        self.ws.send(json.dumps({"id": message_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("id") == message_id:
                return reply.get("error"), reply.get("result")

    def current_url(self):
        """The address of the current history entry (stays the requested one on error pages)."""
        history = self.call("Page.getNavigationHistory")
        entries, index = history["entries"], history["currentIndex"]
        return entries[index]["url"] if 0 <= index < len(entries) else ""

    def navigate(self, url):
        return self.call("Page.navigate", url=url)

    def evaluate(self, expression, await_promise=True, timeout=60):
        """Evaluates in the page; returns ("ok", value) or ("error", message) for a thrown/rejected value."""
        result = self.call("Runtime.evaluate", timeout=timeout, expression=expression,
                           awaitPromise=await_promise, returnByValue=True)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            exception = details.get("exception", {})
            message = exception.get("value", exception.get("description", details.get("text")))
            return "error", message
        return "ok", result["result"].get("value")

    def close(self):
        if self.ws:
            self.ws.close()


class App:
    def __init__(self, desktop, netns, home, env, proc, devtools_port, log_dir):
        self.desktop = desktop
        self.netns = netns
        self.home = home
        self.env = env
        self.proc = proc
        self.devtools_port = devtools_port
        self.log_dir = log_dir
        self._devtools = None

    @property
    def pid(self):
        return self.proc.pid

    def window(self, timeout=60):
        """The main window's X id, once it is mapped."""
        return wait_for(lambda: next(iter(self.desktop.windows_of(self.pid, "Quillomar")), None),
                        timeout, message="the Quillomar window")

    def devtools(self):
        if self._devtools is None:
            self._devtools = DevTools(self.netns, self.devtools_port).attach()
            self._devtools.app = self  # the app it drives, for helpers that act as the app's user
        return self._devtools

    def wait_url(self, expected, timeout=30):
        return wait_for(lambda: self.devtools().current_url() == expected, timeout, interval=0.25,
                        message=f"page address {expected}")

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            pytest.fail(f"the application did not exit within {timeout}s")

    def stderr(self):
        return (self.log_dir / "stderr.txt").read_text(errors="replace")

    def stop(self):
        if self._devtools:
            self._devtools.close()
        _kill(self.proc)


_devtools_ports = itertools.count(9300)


def make_home(base, certs):
    """A HOME whose web engine trusts the test CA."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="home-", dir=base))
    nssdb = home / ".pki" / "nssdb"
    nssdb.mkdir(parents=True)
    subprocess.run(["certutil", "-N", "-d", f"sql:{nssdb}", "--empty-password"], check=True,
                   capture_output=True)
    subprocess.run(["certutil", "-A", "-d", f"sql:{nssdb}", "-n", "quillomar-test-ca", "-t", "C,,",
                    "-i", str(certs / "ca.pem")], check=True, capture_output=True)
    return home


@pytest.fixture
def launch(desktop, netns, certs, tmp_path):
    """launch(home=None, extra_env=None, binary=None, wait_window=True, args=(), on=None) -> App, on the
    session's desktop or on the Desktop `on`; all are stopped after."""
    apps = []

    def start(home=None, extra_env=None, binary=None, wait_window=True, args=(), on=None):
        home = pathlib.Path(home) if home else make_home(tmp_path, certs)
        port = next(_devtools_ports)
        log_dir = pathlib.Path(tempfile.mkdtemp(prefix="app-", dir=tmp_path))
        env = dict((on or desktop).env)
        env.update({
            "HOME": str(home),
            "QTWEBENGINE_DISABLE_SANDBOX": "1",
            "QTWEBENGINE_REMOTE_DEBUGGING": f"127.0.0.1:{port}",
            "QT_QUICK_BACKEND": "software",
            "XDG_DATA_HOME": str(home / ".local" / "share"),
            "XDG_CACHE_HOME": str(home / ".cache"),
            "XDG_CONFIG_HOME": str(home / ".config"),
            "XDG_STATE_HOME": str(home / ".local" / "state"),
        })
        env.update(extra_env or {})
        with open(log_dir / "stdout.txt", "w") as out, open(log_dir / "stderr.txt", "w") as err:
            proc = netns.popen([binary or BINARY, *args], env=env, stdout=out, stderr=err, cwd=str(home))
        app = App(on or desktop, netns, home, env, proc, port, log_dir)
        apps.append(app)
        if wait_window:
            app.window()
        return app

    try:
        yield start
    finally:
        for app in apps:
            app.stop()
