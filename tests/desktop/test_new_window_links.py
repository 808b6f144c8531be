# SPDX-License-Identifier: MIT
"""Requests for a new window (target=_blank, window.open), from the page or a frame in it, open only when
the user started them, one per click: http(s) in the browser, mailto/tel/sms with the desktop's handler,
nothing else. The window stays where it is and no second web view is made."""
import json
import time
import urllib.parse

import pytest

from conftest import LIVE_URL, wait_for
from page_input import FILL_CORNER, add_frame, add_html, click, click_at
from fake_opener import launch_with_opener, opened

MARKER = "https://outside.example/marker"


def opener_button(devtools, element_id, urls):
    """A button whose click handler calls window.open for each of urls in turn."""
    calls = "".join(f"window.open({json.dumps(url)}, '_blank');" for url in urls)
    add_html(devtools, f"<p><button id='{element_id}' onclick=\"{calls.replace(chr(34), '&quot;')}\">open</button></p>")


def click_marker(devtools, record, before):
    """Clicks a button that opens MARKER and waits until it arrives: what came before it is settled."""
    opener_button(devtools, "marker", [MARKER])
    click(devtools, "#marker")
    wait_for(lambda: opened(record)[-1:] == [MARKER] and len(opened(record)) > len(before), 20,
             message="the marker to reach the opener")


@pytest.fixture
def live(launch, platform, tmp_path):
    return launch_with_opener(launch, platform, tmp_path)


def test_window_open_without_a_gesture_opens_nothing_from_the_page_or_a_frame(live):
    app, devtools, record = live
    for url in ["https://example.org/a", "mailto:someone@example.org", "http://example.org/b"]:
        devtools.evaluate(f"window.open({url!r}, '_blank'); true", await_promise=False)
    add_frame(devtools, "https://outside.example/frame?body=" + urllib.parse.quote(
        "<script>for (let i = 0; i < 20; i++) window.open('https://example.org/from-frame-' + i);</script>"))
    time.sleep(1)  # anything the engine passed on is under way by now
    click_marker(devtools, record, [])
    assert opened(record) == [MARKER]
    assert devtools.current_url() == LIVE_URL
    assert len(devtools.targets()) == 1  # no second web view was made


# Twenty new windows asked for in one click handler: by window.open, or by clicking links with target=_blank.
FLOODS = {
    "window_open": "for (let i = 0; i < 20; i++) window.open('https://example.org/flood-' + i);",
    "blank_links": "for (let i = 0; i < 20; i++) { const a = document.createElement('a');"
                   " a.href = 'https://example.org/flood-' + i; a.target = '_blank'; a.click(); }",
}


@pytest.mark.parametrize("flood", FLOODS.values(), ids=FLOODS.keys())
def test_one_click_opens_one_window_however_many_it_asks_for(live, flood):
    app, devtools, record = live
    devtools.evaluate(f"document.body.insertAdjacentHTML('beforeend', '<p><button id=flood>open</button></p>');"
                      f" document.getElementById('flood').onclick = () => {{ {flood} }}; true", await_promise=False)
    click(devtools, "#flood")
    wait_for(lambda: opened(record), 20, message="the browser to be asked")
    time.sleep(1.5)  # the other nineteen, had they been passed on, arrive by now
    assert opened(record) == ["https://example.org/flood-0"]
    # The next click is a gesture of its own.
    click(devtools, "#flood")
    wait_for(lambda: len(opened(record)) >= 2, 20, message="the second click's window")
    time.sleep(1.5)
    assert opened(record) == ["https://example.org/flood-0"] * 2


def test_one_click_in_a_frame_of_another_origin_opens_one_window(live):
    app, devtools, record = live
    loop = "".join(f"window.open('https://example.org/frame-{i}');" for i in range(20))
    x, y = add_frame(devtools, "https://outside.example/frame?body=" + urllib.parse.quote(
        f"<button id=b onclick=\"{loop}\" style='{FILL_CORNER}'>open</button>"))
    click_at(devtools, x + 100, y + 40)
    wait_for(lambda: opened(record), 20, message="the browser to be asked")
    time.sleep(1.5)
    assert opened(record) == ["https://example.org/frame-0"]


SCHEMES = [
    pytest.param("https://example.org/a", ["https://example.org/a"], id="https"),
    pytest.param("http://example.org/b", ["http://example.org/b"], id="http"),
    pytest.param("mailto:someone@example.org", ["mailto:someone@example.org"], id="mailto"),
    pytest.param("tel:+15551234", ["tel:+15551234"], id="tel"),
    pytest.param("sms:+15551234", ["sms:+15551234"], id="sms"),
    pytest.param("smb://files.example/share", [], id="smb"),
    pytest.param("ssh://files.example", [], id="ssh"),
    pytest.param("steam://run/570", [], id="steam"),
    pytest.param("file:///etc/passwd", [], id="file"),
]


@pytest.mark.parametrize("url,expected", SCHEMES)
def test_a_clicked_window_open_goes_where_its_scheme_belongs(live, url, expected):
    app, devtools, record = live
    opener_button(devtools, "open", [url])
    click(devtools, "#open")
    time.sleep(1)
    click_marker(devtools, record, [])
    assert opened(record) == expected + [MARKER]
    assert devtools.current_url() == LIVE_URL
    assert len(devtools.targets()) == 1
