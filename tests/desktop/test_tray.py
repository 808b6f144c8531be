# SPDX-License-Identifier: MIT
"""The tray icon and its menu on a real desktop with an XEmbed tray host (trayer)."""
import os
import pathlib
import plistlib
import shutil
import subprocess
import time

from conftest import LIVE_URL, OFFLINE_URL, wait_for

MENU = ["Open Quillomar", "Auto-Start on Boot", "Connect to Live Platform (Online)",
        "Switch to Cached Offline Bundle", "Quit Quillomar"]
ICON_BLUE = (0x3B, 0x3F, 0xB6)  # the icon's own background colour


class Tray:
    """The application's tray icon and the menu that it pops up."""

    def __init__(self, desktop, app):
        self.desktop = desktop
        self.app = app
        self.main = app.window()
        self.icon = wait_for(self._find_icon, 30, message="the tray icon")
        self.last_click = 0.0

    def _find_icon(self):
        for wid in self.desktop.windows_of(self.app.pid):
            geometry = self.desktop.geometry(wid)
            if wid != self.main and geometry[2] <= 64 and geometry[3] <= 64 and self.desktop.is_viewable(wid):
                return wid
        return None

    def click(self, button=1):
        # Two presses closer than the double-click interval (400 ms by default) make a double click.
        time.sleep(max(0.0, self.last_click + 0.8 - time.monotonic()))
        self.last_click = time.monotonic()
        _, _, width, height = self.desktop.geometry(self.icon)
        self.desktop.x("xdotool", "mousemove", "--window", str(self.icon), str(width // 2), str(height // 2),
                       "click", str(button))

    def menu(self, timeout=10):
        """The open menu's window id."""
        def find():
            for wid in self.desktop.windows_of(self.app.pid):
                if wid not in (self.main, self.icon) and self.desktop.is_viewable(wid):
                    return wid
            return None
        return wait_for(find, timeout, message="the tray menu")

    def menu_closed(self):
        return not any(wid not in (self.main, self.icon) and self.desktop.is_viewable(wid)
                       for wid in self.desktop.windows_of(self.app.pid))

    def close_menu(self):
        self.desktop.x("xdotool", "key", "Escape")
        wait_for(self.menu_closed, 10, message="the menu to close")

    def pick(self, text, wait_closed=True):
        """Opens the menu with a right click and clicks the item with this text; waits for the menu
        to close unless wait_closed is False (a window the pick opens would count as the menu)."""
        self.click(3)
        x, y, width, height = self.desktop.geometry(self.menu())
        # Five items of equal height, nothing else in the menu.
        row = MENU.index(text)
        self.desktop.x("xdotool", "mousemove", str(x + width // 2), str(y + int(height * (row + 0.5) / len(MENU))),
                       "click", "1")
        if wait_closed:
            wait_for(self.menu_closed, 10, message="the menu to close after a pick")


def shown_and_focused(desktop, wid):
    return desktop.is_shown(wid) and desktop.is_focused(wid)


def run_at_load(home):
    path = pathlib.Path(home) / "Library/LaunchAgents/io.quillomar.desktop.plist"
    try:
        return plistlib.loads(path.read_bytes())["RunAtLoad"]
    except (OSError, ValueError, KeyError, plistlib.InvalidFileException):
        return None


def pixels(path, geometry):
    x, y, width, height = geometry
    raw = subprocess.run(["convert", str(path), "-crop", f"{width}x{height}+{x}+{y}", "rgb:-"],
                         capture_output=True, check=True, timeout=30).stdout
    return [tuple(raw[i:i + 3]) for i in range(0, len(raw), 3)]


def test_icon_shows_the_window_icon_in_its_own_colours(launch, desktop, tmp_path):
    app = launch()
    tray = Tray(desktop, app)
    shot = tmp_path / "screen.png"
    desktop.screenshot(shot)
    icon = pixels(shot, desktop.geometry(tray.icon))
    near_blue = sum(1 for p in icon if all(abs(a - b) <= 24 for a, b in zip(p, ICON_BLUE)))
    white = sum(1 for p in icon if min(p) >= 235)
    assert near_blue >= 40 and white >= 40, (near_blue, white)


def test_left_click_hides_a_focused_window_and_shows_a_hidden_one(launch, desktop, platform):
    platform.up()
    app = launch()
    tray = Tray(desktop, app)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 20, message="the window shown and focused")

    tray.click(1)
    wait_for(lambda: not desktop.is_viewable(tray.main), 10, message="the window hidden")
    tray.menu()  # the menu opens on a left click too
    tray.close_menu()
    assert not desktop.is_viewable(tray.main)

    tray.click(1)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window shown and focused again")
    tray.close_menu()
    assert app.proc.poll() is None


def test_left_click_brings_a_minimized_window_back(launch, desktop):
    app = launch()
    tray = Tray(desktop, app)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 20, message="the window shown and focused")
    desktop.minimize(tray.main)
    wait_for(lambda: desktop.is_iconic(tray.main), 10, message="the window minimized")
    # openbox needs a moment to finish iconifying: a map request within about 100 ms of WM_STATE
    # turning Iconic leaves the window withdrawn (seen with openbox 3.6). No user clicks that fast.
    time.sleep(1)
    tray.click(1)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window restored and focused")
    tray.close_menu()


def test_left_click_brings_a_window_behind_another_forward(launch, desktop):
    app = launch()
    tray = Tray(desktop, app)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 20, message="the window shown and focused")
    other = subprocess.Popen(["xmessage", "-geometry", "600x400+400+300", "another application"], env=desktop.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        # xmessage sets no _NET_WM_PID: find it by its class.
        other_wid = wait_for(lambda: [int(w) for w in desktop.x("xdotool", "search", "--onlyvisible", "--class",
                                                                 "Xmessage", check=False).split()],
                             20, message="the other window")[0]
        desktop.x("xdotool", "windowactivate", "--sync", str(other_wid))
        wait_for(lambda: desktop.is_focused(other_wid), 10, message="the other window focused")
        assert desktop.is_shown(tray.main)
        tray.click(1)
        wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window brought forward")
        tray.close_menu()
        assert desktop.is_shown(tray.main)
    finally:
        other.kill()
        other.wait()


def test_right_click_opens_the_menu_and_leaves_the_window_alone(launch, desktop, platform, tmp_path):
    platform.up()
    app = launch()
    tray = Tray(desktop, app)
    app.wait_url(LIVE_URL)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 20, message="the window shown and focused")
    tray.click(3)
    menu = tray.menu()
    _, _, width, height = desktop.geometry(menu)
    assert width > 100 and 5 * 16 <= height <= 5 * 40
    assert shown_and_focused(desktop, tray.main)
    save_screenshot(desktop, tmp_path, [tray.main, menu, tray.icon])
    tray.close_menu()
    assert shown_and_focused(desktop, tray.main)


def save_screenshot(desktop, tmp_path, windows):
    """The window with the open tray menu, cropped to them; copied into the folder that
    QUILLOMAR_SCREENSHOT_DIR names, when set (the picture in docs/tray.md is made this way)."""
    shot = tmp_path / "tray-menu-full.png"
    desktop.screenshot(shot)
    boxes = [desktop.geometry(w) for w in windows]
    left = max(0, min(b[0] for b in boxes) - 24)
    top = max(0, min(b[1] for b in boxes) - 24)
    right = max(b[0] + b[2] for b in boxes)
    bottom = max(b[1] + b[3] for b in boxes) + 24
    cropped = tmp_path / "tray-menu.png"
    subprocess.run(["convert", str(shot), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                    str(cropped)], check=True, timeout=30)
    target = os.environ.get("QUILLOMAR_SCREENSHOT_DIR")
    if target:
        shutil.copy(cropped, pathlib.Path(target) / "tray-menu.png")


def test_open_reveals_the_hidden_window(launch, desktop):
    app = launch()
    tray = Tray(desktop, app)
    desktop.close(tray.main)
    wait_for(lambda: not desktop.is_viewable(tray.main), 10, message="the window hidden")
    tray.pick("Open Quillomar")
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window shown and focused")


def test_quit_ends_the_process_with_status_zero_while_hidden(launch, desktop):
    app = launch()
    tray = Tray(desktop, app)
    desktop.close(tray.main)
    wait_for(lambda: not desktop.is_viewable(tray.main), 10, message="the window hidden")
    tray.pick("Quit Quillomar")
    assert app.wait_exit(30) == 0


def test_autostart_flips_run_at_load_and_the_next_start_keeps_it(launch, desktop):
    app = launch()
    tray = Tray(desktop, app)
    wait_for(lambda: run_at_load(app.home) is True, 20, message="RunAtLoad true at the first start")
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: run_at_load(app.home) is False, 10, message="RunAtLoad false")
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: run_at_load(app.home) is True, 10, message="RunAtLoad true again")
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: run_at_load(app.home) is False, 10, message="RunAtLoad false again")
    tray.pick("Quit Quillomar")
    assert app.wait_exit(30) == 0

    again = launch(home=app.home)
    Tray(desktop, again)
    assert run_at_load(app.home) is False


def test_offline_item_sends_the_page_to_the_offline_bundle_and_reveals(launch, desktop, platform):
    platform.up()
    app = launch()
    tray = Tray(desktop, app)
    app.wait_url(LIVE_URL)
    desktop.close(tray.main)
    wait_for(lambda: not desktop.is_viewable(tray.main), 10, message="the window hidden")
    tray.pick("Switch to Cached Offline Bundle")
    app.wait_url(OFFLINE_URL)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window shown and focused")

    desktop.close(tray.main)
    wait_for(lambda: not desktop.is_viewable(tray.main), 10, message="the window hidden")
    tray.pick("Connect to Live Platform (Online)")
    app.wait_url(LIVE_URL)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window shown and focused")


def test_left_clicks_toggle_by_what_the_user_sees(launch, desktop):
    # Hide, show, hide, show, each checked, with the menu that a left click also opens dismissed
    # in between as a user does. Shown while that menu held the keyboard, the window counted as
    # inactive to the toolkit although the desktop showed it focused, so the third click
    # revealed it again instead of hiding it.
    app = launch()
    tray = Tray(desktop, app)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 20, message="the window shown and focused")
    for step, shown in enumerate([False, True, False, True], start=1):
        tray.click(1)
        if shown:
            wait_for(lambda: shown_and_focused(desktop, tray.main), 10,
                     message=f"the window shown and focused after click {step}")
        else:
            wait_for(lambda: not desktop.is_viewable(tray.main), 10, message=f"the window hidden after click {step}")
        tray.close_menu()
        assert desktop.is_viewable(tray.main) == shown, f"click {step}"


def test_a_left_click_while_a_notification_balloon_is_up_reveals_the_window(launch, desktop, platform):
    # No notification service runs: the page's notification is a balloon on the tray icon, and
    # the click on the icon answers it as well.
    from test_permissions import hide_window, live_page_granted_notifications
    app, devtools = live_page_granted_notifications(launch, platform)
    tray = Tray(desktop, app)
    hide_window(app, tray.main)
    devtools.evaluate("window.clicks = 0; window.note = new Notification('New message', {body: 'in the tray'});"
                      "note.onclick = () => { window.clicks += 1; }; true", await_promise=False)
    wait_for(lambda: desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name",
                               "^New message: in the tray$", check=False).split(), 30, message="the balloon")
    tray.click(1)
    wait_for(lambda: shown_and_focused(desktop, tray.main), 10, message="the window shown and focused")
    tray.close_menu()
    time.sleep(1)
    assert shown_and_focused(desktop, tray.main), "the window stays revealed"
    assert devtools.evaluate("window.clicks", await_promise=False) == ("ok", 1)
