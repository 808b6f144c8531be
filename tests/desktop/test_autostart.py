# SPDX-License-Identifier: MIT
"""Launching at login on a Linux desktop: the XDG autostart entry, and a session start (dex) that
runs it."""
import configparser
import os
import pathlib
import signal
import subprocess

import pytest

from conftest import BINARY, make_home, wait_for
from test_permissions import notification_service  # noqa: F401  (fixture)
from test_tray import Tray, run_at_load

NAME = "io.quillomar.desktop.desktop"


def entry_path(home):
    return pathlib.Path(home) / ".config" / "autostart" / NAME


def entry(home):
    """The entry's [Desktop Entry] group, or None while there is no readable entry."""
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    try:
        if not parser.read(entry_path(home)):
            return None
        return dict(parser["Desktop Entry"])
    except (configparser.Error, KeyError):
        return None


def entry_says(home, on):
    e = entry(home)
    return e is not None and e["Hidden"] == ("false" if on else "true") and \
        e["X-GNOME-Autostart-enabled"] == ("true" if on else "false")


def test_entry_appears_at_the_first_start_and_follows_the_check_item(launch, desktop):
    app = launch()
    wait_for(lambda: entry_says(app.home, True), 60, message="the autostart entry, on")
    e = entry(app.home)
    assert e["Type"] == "Application"
    assert e["Exec"] == f"{os.path.realpath(BINARY)} --hidden"
    validated = subprocess.run(["desktop-file-validate", str(entry_path(app.home))], capture_output=True,
                               text=True, timeout=30)
    assert validated.returncode == 0 and not (validated.stdout + validated.stderr).strip(), validated.stdout

    tray = Tray(desktop, app)
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: entry_says(app.home, False), 10, message="the entry turned off")
    assert run_at_load(app.home) is False
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: entry_says(app.home, True), 10, message="the entry turned on again")
    assert run_at_load(app.home) is True
    assert sorted(p.name for p in entry_path(app.home).parent.iterdir()) == [NAME]


def test_entry_removed_by_the_user_is_not_put_back(launch, desktop):
    app = launch()
    wait_for(lambda: entry_says(app.home, True), 60, message="the autostart entry, on")
    app.stop()
    entry_path(app.home).unlink()  # as a desktop's "startup applications" settings remove it

    again = launch(home=app.home)
    Tray(desktop, again)
    wait_for(lambda: run_at_load(app.home) is False, 20, message="launching at login off")
    assert entry_says(app.home, False)


def our_process(home):
    """The pid of the program running with this HOME, started by someone other than the test."""
    binary = os.path.realpath(BINARY)
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink(f"/proc/{pid}/exe") != binary:
                continue
            environ = pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"HOME={home}".encode() in environ:
            return int(pid)
    return None


def test_session_start_runs_it_hidden_and_a_second_launch_shows_it(launch, desktop, netns, tmp_path):
    first = launch()
    wait_for(lambda: entry_says(first.home, True), 60, message="the autostart entry, on")
    first.stop()

    # A session start of this home only: no system-wide autostart folders.
    no_system_entries = tmp_path / "xdg-config-dirs"
    no_system_entries.mkdir()
    env = dict(first.env, XDG_CONFIG_DIRS=str(no_system_entries))
    # The program inherits dex's output: a pipe would keep dex's caller waiting for it.
    started = netns.run(["dex", "--autostart", "--environment", "Openbox"], env=env, cwd=str(first.home),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    assert started.returncode == 0
    pid = wait_for(lambda: our_process(first.home), 30, message="the program started by dex")
    try:
        # Its tray icon appears; its main window does not.
        wait_for(lambda: desktop.windows_of(pid), 60, message="the tray icon")
        assert [w for w in desktop.windows_of(pid, "Quillomar") if desktop.is_viewable(w)] == []

        second = launch(home=first.home, wait_window=False)
        assert second.wait_exit(30) == 0
        wid = wait_for(lambda: next(iter(desktop.windows_of(pid, "Quillomar")), None), 30,
                       message="the main window")
        wait_for(lambda: desktop.is_shown(wid) and desktop.is_focused(wid), 20, message="the window shown and focused")
    finally:
        os.kill(pid, signal.SIGKILL)


USERS_ENTRY = """[Desktop Entry]
# Started a little later than the rest of my session.
Type=Application
Name=Quillomar
Exec=/opt/old/quillomar-desktop --hidden
Hidden=false
X-GNOME-Autostart-enabled=true
X-GNOME-Autostart-Delay=10
"""


def place_entry_in_file(home):
    path = entry_path(home)
    path.parent.mkdir(parents=True)
    path.write_text(USERS_ENTRY)
    return path


def place_entry_in_dotfiles(home):
    """The entry is a symbolic link into the user's dotfiles, where the text lives."""
    target = pathlib.Path(home) / "dotfiles" / "autostart" / NAME
    target.parent.mkdir(parents=True)
    target.write_text(USERS_ENTRY)
    entry_path(home).parent.mkdir(parents=True)
    entry_path(home).symlink_to(target)
    return target


@pytest.mark.parametrize("place", [place_entry_in_file, place_entry_in_dotfiles], ids=["file", "link"])
def test_the_users_lines_in_the_entry_survive_starts_and_toggles(launch, desktop, certs, tmp_path, place):
    home = make_home(tmp_path, certs)
    text_at = place(home)
    app = launch(home=home)
    # The start puts its own program into Exec and leaves the user's lines where they were.
    wait_for(lambda: entry(home) and entry(home)["Exec"] == f"{os.path.realpath(BINARY)} --hidden", 60,
             message="the entry's Exec updated by the start")

    def users_lines_kept():
        text = text_at.read_text()
        assert "X-GNOME-Autostart-Delay=10\n" in text
        assert text.startswith("[Desktop Entry]\n# Started a little later than the rest of my session.\n")
        assert entry_path(home).is_symlink() == (text_at != entry_path(home))

    users_lines_kept()
    tray = Tray(desktop, app)
    for on in (False, True):
        tray.pick("Auto-Start on Boot")
        wait_for(lambda: entry_says(home, on), 10, message=f"the entry turned {'on' if on else 'off'}")
        users_lines_kept()
        assert entry(home)["TryExec"] == os.path.realpath(BINARY)


def test_a_pick_that_cannot_be_written_is_set_back_and_said(launch, desktop, notification_service):
    app = launch()
    wait_for(lambda: entry_says(app.home, True), 60, message="the autostart entry, on")
    tray = Tray(desktop, app)
    # A folder where the entry goes: the pick to turn it off cannot be written.
    entry_path(app.home).unlink()
    entry_path(app.home).mkdir()
    tray.pick("Auto-Start on Boot")
    notice = wait_for(lambda: next(iter(notification_service.calls("Notify")), None), 20, message="the notice")
    assert (notice["summary"], notice["body"]) == (
        "Auto-Start on Boot is still on", "Quillomar could not write its login files, so this choice was not saved.")

    # The item was set back to checked: once the entry can be written, the next pick turns it off.
    entry_path(app.home).rmdir()
    tray.pick("Auto-Start on Boot")
    wait_for(lambda: entry_says(app.home, False), 10, message="the entry turned off")
    assert run_at_load(app.home) is False
    assert len(notification_service.calls("Notify")) == 1


def test_without_a_notification_service_the_unsaved_pick_is_told_on_a_balloon(launch, desktop):
    app = launch()
    wait_for(lambda: entry_says(app.home, True), 60, message="the autostart entry, on")
    tray = Tray(desktop, app)
    entry_path(app.home).unlink()
    entry_path(app.home).mkdir()
    tray.pick("Auto-Start on Boot", wait_closed=False)
    wait_for(lambda: desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name",
                               "^Auto-Start on Boot is still on: Quillomar could not write its login files",
                               check=False).split(), 20, message="the balloon")
    if os.environ.get("QUILLOMAR_SCREENSHOTS"):
        desktop.screenshot(pathlib.Path(os.environ["QUILLOMAR_SCREENSHOTS"]) / "autostart-not-saved.png")
    assert entry_path(app.home).is_dir()
