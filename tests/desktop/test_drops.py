# SPDX-License-Identifier: MIT
"""Dropping a file on the window never takes the page away; a page that handles drops gets them."""
import time

from conftest import LIVE_URL, wait_for
from page_input import wait_loaded


def drop(devtools, path):
    data = {"items": [{"mimeType": "text/uri-list", "data": f"file://{path}"}], "files": [str(path)],
            "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        devtools.call("Input.dispatchDragEvent", type=kind, x=400, y=300, data=data)


def test_a_dropped_file_does_not_replace_the_page(launch, platform, tmp_path):
    platform.up()
    app = launch()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_loaded(devtools)
    dropped = tmp_path / "photo.txt"
    dropped.write_text("not a page")
    devtools.evaluate("window.__document = 'the first'; true", await_promise=False)
    drop(devtools, dropped)
    time.sleep(2)  # a navigation to the file, had it started, is under way by now
    assert devtools.current_url() == LIVE_URL
    assert devtools.evaluate("window.__document", await_promise=False) == ("ok", "the first")

    # A page with a drop zone of its own receives the file.
    devtools.evaluate(
        "window.__dropped = null;"
        "document.documentElement.style.height = '100%'; document.body.style.height = '100%';"
        "document.addEventListener('dragover', e => e.preventDefault());"
        "document.addEventListener('drop', e => { e.preventDefault();"
        " window.__dropped = [...e.dataTransfer.files].map(f => f.name); }); true", await_promise=False)
    drop(devtools, dropped)
    assert wait_for(lambda: devtools.evaluate("window.__dropped", await_promise=False)[1], 10,
                    message="the page's drop handler") == ["photo.txt"]
    assert devtools.current_url() == LIVE_URL
