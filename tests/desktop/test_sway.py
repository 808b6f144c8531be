# SPDX-License-Identifier: MIT
"""The program on sway, wlroots' tiling compositor (headless), as a native Wayland client. With
waybar's tray, a StatusNotifierItem host, a left click on the tray icon opens the host's menu of the
icon, as a right click does, and no window of the program's own; its picks reach the program; a
waybar started after the program shows the icon too. Without any tray, closing the window ends the
program, since sway ignores a request to minimize it (and, with QUILLOMAR_SCREENSHOTS and grim, the
picture of waybar's menu, opened by a left click, for the docs).

sway refuses to run as root, so it and waybar run as nobody; their session bus lets both users in.
The presses come from a virtual pointer (wayland_pointer.py), which sway adds to its seat as it would
a mouse."""
import glob
import json
import os
import pathlib
import shutil
import subprocess
import tempfile
import time

import pytest

from conftest import LIVE_URL, _kill, wait_for
from test_tray import run_at_load
from wayland_pointer import BTN_LEFT, BTN_RIGHT, VirtualPointer

WIDTH, HEIGHT = 1280, 720
NOBODY = 65534
# waybar's bar, 30 pixels high across the top, holds the tray alone: its first icon's middle.
TRAY_ICON = (14, 15)

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
"""
SWAY_CONFIG = f"""output HEADLESS-1 resolution {WIDTH}x{HEIGHT}
default_border none
xwayland disable
"""
WAYBAR_CONFIG = {"layer": "top", "position": "top", "height": 30, "modules-left": ["tray"],
                 "modules-center": [], "modules-right": [], "tray": {"icon-size": 20, "spacing": 4}}


class Sway:
    """A headless sway with its session bus; env is the program's environment on it."""

    def __init__(self, root, waybar):
        self.root = root
        self.procs = []
        runtime = root / "nobody"
        runtime.mkdir()
        os.chown(runtime, NOBODY, NOBODY)
        runtime.chmod(0o700)
        (root / "bus.conf").write_text(BUS_CONFIG.format(socket=root / "bus"))
        (runtime / "sway.conf").write_text(SWAY_CONFIG)
        (runtime / "waybar.json").write_text(json.dumps(WAYBAR_CONFIG))
        (runtime / "waybar.css").write_text("* { font-size: 12px; }\n")
        self.bus = f"unix:path={root / 'bus'}"
        self.start(["dbus-daemon", "--config-file", str(root / "bus.conf"), "--nofork"], {}, "dbus.log")
        wait_for(lambda: (root / "bus").exists(), 30, message="the session bus")
        common = {"PATH": "/usr/bin:/bin", "HOME": str(runtime), "XDG_RUNTIME_DIR": str(runtime),
                  "DBUS_SESSION_BUS_ADDRESS": self.bus}
        self.start(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "sway", "-c",
                    str(runtime / "sway.conf")],
                   dict(common, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman"),
                   "sway.log")
        self.display = wait_for(lambda: next((p for p in glob.glob(str(runtime / "wayland-*"))
                                              if not p.endswith(".lock")), None), 30, message="sway's socket")
        self.ipc = wait_for(lambda: next(iter(glob.glob(str(runtime / "sway-ipc.*.sock"))), None), 30,
                            message="sway's IPC socket")
        self.common = common
        if waybar:
            self.start_waybar()
        app_runtime = pathlib.Path(tempfile.mkdtemp(prefix="rt-", dir=root))
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update({"DBUS_SESSION_BUS_ADDRESS": self.bus, "WAYLAND_DISPLAY": self.display,
                         "XDG_RUNTIME_DIR": str(app_runtime), "QT_QPA_PLATFORM": "wayland",
                         "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "sway", "DISPLAY": ""})

    def start_waybar(self):
        runtime = self.root / "nobody"
        self.start(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", "waybar", "-c",
                    str(runtime / "waybar.json"), "-s", str(runtime / "waybar.css")],
                   dict(self.common, WAYLAND_DISPLAY=self.display, SWAYSOCK=self.ipc), "waybar.log")
        wait_for(lambda: "org.kde.StatusNotifierWatcher" in self.bus_names(), 30, message="waybar's tray")

    def start(self, args, env, log):
        with open(self.root / log, "w") as out:
            self.procs.append(subprocess.Popen(args, env=env, stdout=out, stderr=subprocess.STDOUT,
                                               start_new_session=True))

    def bus_names(self):
        result = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                                 "org.freedesktop.DBus.ListNames"], env={"DBUS_SESSION_BUS_ADDRESS": self.bus},
                                capture_output=True, text=True, timeout=20)
        return result.stdout

    def swaymsg(self, *args):
        return subprocess.run(["swaymsg", "-s", self.ipc, *args], capture_output=True, text=True, timeout=20,
                              check=True).stdout

    def windows(self, pid):
        """[(name, rect, focused)] of the windows of process pid, as sway lays them out."""
        found = []

        def walk(node):
            if node.get("pid") == pid:
                found.append((node.get("name"), node.get("rect"), node.get("focused")))
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return found

    def tray_items(self):
        return subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                               "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                               "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"],
                              env={"DBUS_SESSION_BUS_ADDRESS": self.bus}, capture_output=True, text=True,
                              timeout=20).stdout.count("/StatusNotifierItem")

    def item_property(self, name):
        """The program's StatusNotifierItem's property, as dbus-send prints it (without the reply's header)."""
        owners = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                                 "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                                 "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems"],
                                env={"DBUS_SESSION_BUS_ADDRESS": self.bus}, capture_output=True, text=True,
                                timeout=20).stdout
        service = next(word.strip('"') for word in owners.split() if "/StatusNotifierItem" in word)
        service = service.split("/")[0]
        return subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={service}", "/StatusNotifierItem",
                               "org.freedesktop.DBus.Properties.Get", "string:org.kde.StatusNotifierItem",
                               f"string:{name}"], env={"DBUS_SESSION_BUS_ADDRESS": self.bus},
                              capture_output=True, text=True, timeout=20).stdout.partition("\n")[2]

    def monitor(self, rule, log):
        """Records the bus's messages that match rule into log while the session runs."""
        self.start(["dbus-monitor", "--session", rule], {"DBUS_SESSION_BUS_ADDRESS": self.bus}, log)
        time.sleep(0.5)
        return self.root / log

    def pointer(self):
        return VirtualPointer(self.display, WIDTH, HEIGHT)

    def stop(self):
        for proc in reversed(self.procs):
            _kill(proc)


@pytest.fixture
def sway_session():
    """start(waybar) -> Sway; every process ends after the test."""
    for program in ("sway", "waybar", "setpriv"):
        if not shutil.which(program):
            pytest.fail(f"{program} is not installed (scripts/packages.sh names it)")
    sessions = []
    # A short folder: a Unix socket's path holds at most 107 bytes.
    root = pathlib.Path(tempfile.mkdtemp(prefix="quillomar-sway-"))
    root.chmod(0o755)

    def start(waybar):
        sessions.append(Sway(root, waybar))
        return sessions[-1]

    try:
        yield start
    finally:
        for session in sessions:
            session.stop()
        shutil.rmtree(root, ignore_errors=True)


def one_window_shown(sway, app):
    windows = sway.windows(app.pid)
    return len(windows) == 1 and windows[0][2] and windows[0][1]["width"] == WIDTH


def shown_in_tray(sway):
    wait_for(lambda: sway.tray_items() == 1, 30, message="the tray icon in waybar's tray")
    time.sleep(1)  # waybar draws the icon once it has read its image


def started_in_waybars_tray(launch, sway_session):
    """sway with waybar, and the program on it, its window shown and its icon in the tray -> (sway, app)."""
    sway = sway_session(waybar=True)
    app = launch(on=sway, wait_window=False)
    wait_for(lambda: one_window_shown(sway, app), 60, message="the window shown, focused, on the whole screen")
    shown_in_tray(sway)
    return sway, app


def left_click_opens_the_menu(sway, app, pointer):
    """Clicks the icon with the left button: the host opens the program's menu (it asks the menu
    whether it is about to change: AboutToShow, or AboutToShowGroup as waybar's menu library sends
    it), and the window stays as it was: nothing opens beside it, nothing hides it. -> the bus log."""
    menu_calls = sway.monitor("interface='com.canonical.dbusmenu'", "dbusmenu.log")
    pointer.click(*TRAY_ICON, BTN_LEFT)
    wait_for(lambda: "member=AboutToShow" in menu_calls.read_text(), 10, interval=0.2,
             message="waybar to open the program's menu on a left click")
    time.sleep(1)
    assert one_window_shown(sway, app), f"the program's windows: {sway.windows(app.pid)}"
    return menu_calls


def test_a_left_click_on_waybars_tray_icon_opens_its_menu_and_no_window_of_its_own(launch, sway_session):
    sway, app = started_in_waybars_tray(launch, sway_session)
    pointer = sway.pointer()
    try:
        menu_calls = left_click_opens_the_menu(sway, app, pointer)
        shots = os.environ.get("QUILLOMAR_SCREENSHOTS")
        if shots and shutil.which("grim"):
            screen = sway.root / "screen.png"
            subprocess.run(["grim", str(screen)], env={"WAYLAND_DISPLAY": sway.display}, check=True, timeout=30)
            subprocess.run(["convert", str(screen), "-crop", "480x260+0+0", "+repage",
                            str(pathlib.Path(shots) / "tray-menu-sway.png")], check=True, timeout=30)
        # Away from the menu: it closes, and a right click opens it as well.
        pointer.click(WIDTH // 2, HEIGHT // 2, BTN_LEFT)
        time.sleep(0.5)
        opened = menu_calls.read_text().count("member=AboutToShow")
        pointer.click(*TRAY_ICON, BTN_RIGHT)
        wait_for(lambda: menu_calls.read_text().count("member=AboutToShow") > opened, 10, interval=0.2,
                 message="waybar to open the program's menu on a right click")
        time.sleep(0.5)
        assert one_window_shown(sway, app), f"the program's windows: {sway.windows(app.pid)}"
    finally:
        pointer.close()


# Where waybar's menu, opened by a left click on the icon, shows each item.
MENU_ITEM = {"Open Quillomar": (90, 31), "Auto-Start on Boot": (90, 55), "Quit Quillomar": (90, 127)}


def pick(sway, pointer, text, while_open=lambda: None):
    pointer.click(*TRAY_ICON, BTN_LEFT)
    time.sleep(1)  # the menu's items are drawn once waybar has read them
    while_open()
    pointer.click(*MENU_ITEM[text], BTN_LEFT)


def test_open_from_waybars_menu_reveals_the_hidden_window(launch, sway_session):
    sway, app = started_in_waybars_tray(launch, sway_session)
    sway.swaymsg(f"[pid={app.pid}]", "kill")  # closing hides the window while there is a tray
    wait_for(lambda: sway.windows(app.pid) == [], 10, interval=0.2, message="the window hidden")
    pointer = sway.pointer()
    try:
        def still_hidden():
            assert sway.windows(app.pid) == [], "the left click showed the window instead of opening the menu"
        pick(sway, pointer, "Open Quillomar", while_open=still_hidden)
        wait_for(lambda: one_window_shown(sway, app), 10, interval=0.2, message="the window revealed, focused")
    finally:
        pointer.close()


def test_autostart_and_quit_from_waybars_menu(launch, sway_session):
    sway, app = started_in_waybars_tray(launch, sway_session)
    wait_for(lambda: run_at_load(app.home) is True, 20, message="RunAtLoad true at the first start")
    pointer = sway.pointer()
    try:
        pick(sway, pointer, "Auto-Start on Boot")
        wait_for(lambda: run_at_load(app.home) is False, 10, message="RunAtLoad false")
        pick(sway, pointer, "Auto-Start on Boot")
        wait_for(lambda: run_at_load(app.home) is True, 10, message="RunAtLoad true again")
        pick(sway, pointer, "Quit Quillomar")
        assert app.wait_exit(30) == 0
    finally:
        pointer.close()


def test_the_unread_count_reaches_the_icon_in_waybars_tray(launch, sway_session, platform):
    platform.up()
    sway, app = started_in_waybars_tray(launch, sway_session)
    app.wait_url(LIVE_URL, timeout=60)
    devtools = app.devtools()
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the live page loaded")
    assert '"Quillomar Desktop"' in sway.item_property("ToolTip")
    plain = sway.item_property("IconPixmap")
    assert "array of bytes" in plain, plain[:500]
    icons = sway.monitor("interface='org.kde.StatusNotifierItem',member='NewIcon'", "icons.log")
    devtools.evaluate("document.title = '(3) Quillomar'")
    wait_for(lambda: "member=NewIcon" in icons.read_text(), 20, interval=0.2, message="the host told of a new icon")
    assert sway.item_property("IconPixmap") != plain, "the badge is not drawn on the item's icon"
    devtools.evaluate("document.title = 'Quillomar'")
    wait_for(lambda: sway.item_property("IconPixmap") == plain, 20, interval=0.2, message="the icon without badge")


def test_waybar_started_after_the_program_shows_its_icon(launch, sway_session):
    sway = sway_session(waybar=False)
    app = launch(on=sway, wait_window=False)
    wait_for(lambda: one_window_shown(sway, app), 60, message="the window shown")
    time.sleep(1)
    sway.start_waybar()
    shown_in_tray(sway)
    pointer = sway.pointer()
    try:
        left_click_opens_the_menu(sway, app, pointer)
    finally:
        pointer.close()


def test_without_a_tray_closing_the_window_ends_the_program(launch, sway_session):
    sway = sway_session(waybar=False)
    app = launch(on=sway, wait_window=False)
    wait_for(lambda: one_window_shown(sway, app), 60, message="the window shown")
    # What sway's close binding does to the focused window.
    sway.swaymsg(f"[pid={app.pid}]", "kill")
    assert app.wait_exit(60) == 0, f"the program's windows: {sway.windows(app.pid)}"
