# SPDX-License-Identifier: MIT
"""The unread count of platform pages: on the launcher (the LauncherEntry signal a dock reads) and
drawn on the program's tray icon."""
import json
import os
import pathlib
import shutil
import subprocess

import pytest

from conftest import HERE, LIVE_URL, _kill, wait_for
from test_tray import Tray

APP_URI = "application://io.quillomar.desktop.desktop"


class LauncherRecorder:
    """A dock's ear on the desktop's session bus (desktop_services.py launcher)."""

    def __init__(self, desktop, log):
        self.log = log
        self.proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "desktop_services.py"), "launcher", str(log)],
                                     env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, start_new_session=True)
        assert self.proc.stdout.readline().strip() == "ready", "the launcher recorder did not start"

    def updates(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]

    def wait_last(self, count, visible, timeout=30):
        def seen():
            updates = self.updates()
            return updates and (updates[-1]["count_visible"], updates[-1]["count"] if visible else None) == \
                (visible, count if visible else None) and updates[-1]
        return wait_for(seen, timeout, interval=0.2, message=f"a launcher update count={count} visible={visible}")

    def stop(self):
        _kill(self.proc)


@pytest.fixture
def launcher(desktop, tmp_path):
    recorder = LauncherRecorder(desktop, tmp_path / "launcher.jsonl")
    try:
        yield recorder
    finally:
        recorder.stop()


def live_page(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL, timeout=60)
    devtools = app.devtools()
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the live page loaded")
    return app, devtools


def test_the_launcher_shows_the_count_of_titles_and_badging_calls(launch, platform, launcher):
    app, devtools = live_page(launch, platform)

    devtools.evaluate("document.title = '(3) Quillomar'")
    first = launcher.wait_last(3, True)
    assert first["uri"] == APP_URI
    assert first["path"].startswith("/")
    devtools.evaluate("document.title = 'Quillomar'")
    launcher.wait_last(0, False)
    devtools.evaluate("document.title = '(12+) Quillomar'")
    launcher.wait_last(12, True)

    # Once the page made a badging call its title no longer counts.
    assert devtools.evaluate("navigator.setAppBadge(5).then(() => 'set')") == ("ok", "set")
    launcher.wait_last(5, True)
    devtools.evaluate("document.title = '(7) Quillomar'")
    assert devtools.evaluate("navigator.clearAppBadge().then(() => 'cleared')") == ("ok", "cleared")
    launcher.wait_last(0, False)
    assert not any(u["count"] == 7 and u["count_visible"] for u in launcher.updates())

    # Refused as the badging calls define it; nothing reaches the launcher.
    before = len(launcher.updates())
    for bad in ("-1", "NaN", "Infinity", "'many'"):
        status, _ = devtools.evaluate(f"navigator.setAppBadge({bad})")
        assert status == "error", bad
    assert devtools.evaluate("navigator.setAppBadge(2.9).then(() => 'set')") == ("ok", "set")
    launcher.wait_last(2, True)
    assert len(launcher.updates()) == before + 1

    # Every update comes from the program's one connection to the bus.
    assert len({u["sender"] for u in launcher.updates()}) == 1


def test_other_pages_set_no_count(launch, platform, launcher):
    app, devtools = live_page(launch, platform)
    devtools.evaluate("document.title = '(4) Quillomar'")
    launcher.wait_last(4, True)
    devtools.navigate("https://outside.example/page")
    app.wait_url("https://outside.example/page")
    launcher.wait_last(0, False)
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the outside page loaded")
    devtools.evaluate("document.title = '(9) Elsewhere'")
    devtools.evaluate("navigator.setAppBadge(8)")
    # A forged message with a guessed tag is the page's own console output, nothing more.
    devtools.evaluate("console.debug('quillomar-badge-0000000000000000000000000000000:set:6')")
    devtools.evaluate("new Promise(r => setTimeout(r, 1500))")
    assert launcher.updates()[-1]["count_visible"] is False


def tray_pixels(desktop, tray, path):
    """The tray icon's pixels, cut from a screenshot of the screen."""
    x, y, width, height = desktop.geometry(tray.icon)
    shot = path.with_suffix(".screen.png")
    desktop.screenshot(shot)
    subprocess.run(["convert", str(shot), "-crop", f"{width}x{height}+{x}+{y}", "+repage", str(path)],
                   check=True, timeout=30)
    return subprocess.run(["convert", str(path), "rgb:-"], check=True, capture_output=True, timeout=30).stdout


def test_the_tray_icon_carries_the_count_and_loses_it(launch, platform, desktop, tmp_path):
    app, devtools = live_page(launch, platform)
    tray = Tray(desktop, app)
    plain = tray_pixels(desktop, tray, tmp_path / "plain.png")

    devtools.evaluate("document.title = '(3) Quillomar'")
    three = wait_for(lambda: (p := tray_pixels(desktop, tray, tmp_path / "three.png")) != plain and p,
                     30, interval=0.5, message="the tray icon with a count")
    devtools.evaluate("navigator.setAppBadge(150)")
    many = wait_for(lambda: (p := tray_pixels(desktop, tray, tmp_path / "many.png")) not in (plain, three) and p,
                    30, interval=0.5, message="the tray icon with 99+")
    devtools.evaluate("navigator.clearAppBadge()")
    wait_for(lambda: tray_pixels(desktop, tray, tmp_path / "after.png") == plain, 30, interval=0.5,
             message="the tray icon as it was")
    assert many != three

    shots = os.environ.get("QUILLOMAR_SCREENSHOTS")
    if shots:
        devtools.evaluate("navigator.setAppBadge(3)")
        wait_for(lambda: tray_pixels(desktop, tray, tmp_path / "again.png") == three, 30, interval=0.5,
                 message="the count again")
        x, y, width, height = desktop.geometry(tray.icon)
        screen = tmp_path / "again.screen.png"
        subprocess.run(["convert", str(screen), "-crop", f"{width + 16}x{height + 16}+{max(0, x - 8)}+{max(0, y - 8)}",
                        "+repage", "-scale", "400%", str(pathlib.Path(shots) / "tray-unread-count.png")],
                       check=True, timeout=30)


IDENTITY_PROVIDER = "https://outside.example/authorize"


# Ways back to the platform from another site's page (an identity provider's sign-in), each taken by
# that page's script as such a page takes it.
@pytest.mark.parametrize("back", [
    pytest.param(f"location.href = {json.dumps(LIVE_URL + '?signed-in=1')}", id="the_site_sends_the_window_back"),
    pytest.param("location.href = '/__redirect?to=' + encodeURIComponent("
                 f"{json.dumps(LIVE_URL + '?signed-in=2')})", id="through_a_redirect_of_the_site"),
    pytest.param("history.back()", id="back_in_history"),
])
def test_the_count_comes_back_after_a_visit_to_another_site(launch, platform, launcher, back):
    app, devtools = live_page(launch, platform)
    devtools.evaluate("document.title = '(3) Quillomar'")
    launcher.wait_last(3, True)
    devtools.evaluate(f"location.href = {json.dumps(IDENTITY_PROVIDER)}; true", await_promise=False)
    app.wait_url(IDENTITY_PROVIDER)
    launcher.wait_last(0, False)
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the other site's page loaded")
    devtools.evaluate(f"{back}; true", await_promise=False)
    wait_for(lambda: devtools.current_url().startswith(LIVE_URL), 30, message="back on the platform")
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the live page loaded again")
    devtools.evaluate("document.title = '(5) Quillomar'")
    launcher.wait_last(5, True)
    assert devtools.evaluate("navigator.setAppBadge(6).then(() => 'set')") == ("ok", "set")
    launcher.wait_last(6, True)
