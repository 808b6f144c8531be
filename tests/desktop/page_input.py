# SPDX-License-Identifier: MIT
"""Helpers that act on the app's page as a user would, through the DevTools input domain."""
import json

from conftest import wait_for


def wait_loaded(devtools, timeout=30):
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False)[1] == "complete", timeout,
             interval=0.2, message="the page to load")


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
    x, y = box
    for kind in ("mousePressed", "mouseReleased"):
        devtools.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
