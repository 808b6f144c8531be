# SPDX-License-Identifier: MIT
"""A desktop of a test's own: Xvfb, a private D-Bus session, openbox and a tray host."""
import contextlib
import os
import subprocess

from .processes import kill
from .waiting import wait_for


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
            wait_for(lambda: has_tray_owner(d), 20, message="the tray host")

        d.start_tray = start_tray
        if tray:
            start_tray()
        yield d
    finally:
        for proc in reversed(procs):
            kill(proc)



def has_tray_owner(d):
    """Whether a tray host owns the X tray selection of d's screen."""
    from Xlib import display as xdisplay
    conn = xdisplay.Display(d.env["DISPLAY"])
    try:
        return conn.get_selection_owner(conn.intern_atom("_NET_SYSTEM_TRAY_S0")) != 0
    finally:
        conn.close()

