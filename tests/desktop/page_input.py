# SPDX-License-Identifier: MIT
"""Helpers that start the app on its live page and act on the page as a user would, through the DevTools
input domain."""
import json

from conftest import LIVE_URL, wait_for


def wait_loaded(devtools, timeout=30):
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False)[1] == "complete", timeout,
             interval=0.2, message="the page to load")


def open_live_page(launch, platform, loaded=True, **launch_args):
    """The platform up and the app started on its live page, loaded unless loaded is False (then only
    its address is reached); launch_args go to launch. (app, devtools, main window id)."""
    platform.up()
    app = launch(**launch_args)
    wid = app.window()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    if loaded:
        wait_loaded(devtools)
    return app, devtools, wid


def add_html(devtools, html):
    """Appends html to the page's body."""
    devtools.evaluate(f"document.body.insertAdjacentHTML('beforeend', {json.dumps(html)}); true",
                      await_promise=False)


def click(devtools, selector):
    """A real mouse click (press and release, with a user gesture) in the middle of the element."""
    status, box = devtools.evaluate(
        f"(() => {{ const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();"
        " return [r.x + r.width / 2, r.y + r.height / 2]; })()", await_promise=False)
    assert status == "ok", box
    click_at(devtools, *box)


def click_at(devtools, x, y):
    """A real mouse click (press and release, with a user gesture) at x, y of the page."""
    for kind in ("mousePressed", "mouseReleased"):
        devtools.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)


def add_frame(devtools, url, allow=""):
    """Puts a 300 x 120 frame showing url first in the page's body (with the allow attribute given) and
    waits for it to load; the frame's top-left corner in the page."""
    status, box = devtools.evaluate(f"""new Promise(resolve => {{
        const f = document.createElement('iframe');
        f.style = 'display:block;width:300px;height:120px;border:0';
        f.allow = {json.dumps(allow)};
        f.onload = () => {{ const r = f.getBoundingClientRect(); resolve([r.x, r.y]); }};
        f.src = {json.dumps(url)};
        document.body.prepend(f);
    }})""")
    assert status == "ok", box
    return box


# A frame page's element that fills the frame's top-left 200 x 80 pixels: click_at(frame + (100, 40)) hits it.
FILL_CORNER = "position:fixed;left:0;top:0;width:200px;height:80px;display:block"


def x_click(app, wid, devtools, selector):
    """The user's click, a real X press and release through the X server, in the middle of the element
    of the page in window wid (the web view fills the window; page pixels are the window's)."""
    status, box = devtools.evaluate(
        f"(() => {{ const r = document.querySelector({json.dumps(selector)}).getBoundingClientRect();"
        " return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]; })()", await_promise=False)
    assert status == "ok", box
    app.desktop.x("xdotool", "mousemove", "--window", str(wid), str(box[0]), str(box[1]), "click", "1")
