# SPDX-License-Identifier: MIT
"""Spell checking on platform pages in the locale's language: misspelled words are marked where the
page allows it, and the right-click menu offers the suggestions first."""
import json
import os
import pathlib
import shutil
import subprocess
import time
import urllib.parse

from conftest import LIVE_URL, wait_for

BODY = ("<style>h1+p{display:none}textarea{font:20px sans-serif;display:block;margin:12px}</style>"
        "<textarea id=checked rows=2 cols=40>Mispeled words are marked</textarea>"
        "<textarea id=unchecked rows=2 cols=40 spellcheck=false>Mispeled words are left alone</textarea>")
TEXT = "Mispeled words are marked"
AREA_RECT = """(() => {
  const r = document.getElementById('%s').getBoundingClientRect();
  return JSON.stringify([r.left, r.top, r.width, r.height]);
})()"""


def red_pixels(image, box):
    """How many clearly red pixels lie in box (x, y, width, height) of the PNG image."""
    x, y, width, height = (int(v) for v in box)
    rgb = subprocess.run(["convert", str(image), "-crop", f"{width}x{height}+{x}+{y}", "+repage", "rgb:-"],
                         check=True, capture_output=True, timeout=30).stdout
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 180 and rgb[i + 1] < 90 and rgb[i + 2] < 90)


def window_shot(desktop, wid, path):
    x, y, width, height = desktop.geometry(wid)
    screen = path.with_suffix(".screen.png")
    desktop.screenshot(screen)
    subprocess.run(["convert", str(screen), "-crop", f"{width}x{height}+{x}+{y}", "+repage", str(path)],
                   check=True, timeout=30)
    return path


def test_misspelled_words_are_marked_and_corrected_from_the_menu(launch, platform, desktop, tmp_path):
    platform.up()
    app = launch(extra_env={"LANG": "en_US.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""})
    url = LIVE_URL + "?" + urllib.parse.urlencode({"body": BODY})
    devtools = app.devtools()
    devtools.navigate(url)
    app.wait_url(url)
    wid = app.window()
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message="the page loaded")
    # The engine checks an editable element's text once it has had the focus.
    devtools.evaluate("document.getElementById('unchecked').focus(); document.getElementById('checked').focus()")
    boxes = {name: json.loads(devtools.evaluate(AREA_RECT % name, await_promise=False)[1])
             for name in ("checked", "unchecked")}

    shot = tmp_path / "spelling.png"
    wait_for(lambda: red_pixels(window_shot(desktop, wid, shot), boxes["checked"]) > 10, 30, interval=0.5,
             message="the misspelled word marked")
    assert red_pixels(shot, boxes["unchecked"]) == 0
    shots = os.environ.get("QUILLOMAR_SCREENSHOTS")
    if shots:
        shutil.copy(shot, pathlib.Path(shots) / "spelling.png")

    # A right click on the word (the first of its text area): its suggestions first; the first
    # one replaces it.
    visible = lambda: set(desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid),
                                    check=False).split())
    before = visible()
    left, top, _, _ = boxes["checked"]
    desktop.x("xdotool", "mousemove", "--window", str(wid), str(int(left) + 30), str(int(top) + 16), "click", "3")
    wait_for(lambda: visible() - before, 15, interval=0.2, message="the menu")
    if shots:
        time.sleep(0.5)
        desktop.screenshot(pathlib.Path(shots) / "spelling-menu.screen.png")
    desktop.x("xdotool", "key", "Down", "Return")
    value = wait_for(lambda: (v := devtools.evaluate("document.getElementById('checked').value",
                                                      await_promise=False)[1]) != TEXT and v,
                     15, interval=0.2, message="the word replaced")
    first, rest = value.split(" ", 1)
    assert rest == TEXT.split(" ", 1)[1] and first.lower() != "mispeled" and first.isalpha(), value
