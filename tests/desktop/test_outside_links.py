# SPDX-License-Identifier: MIT
"""Where navigations of the window's page go: clicked outside links to the browser (also from inside a
shadow tree, and target=_top links in frames of the page's origin), mail, phone and text-message
links to the desktop's handler, other schemes and file: nowhere; redirects and scripts stay in the
window."""
import time
from urllib.parse import quote

import pytest

from conftest import LIVE_URL, wait_for
from page_input import FILL_CORNER, add_frame, add_html, click, click_at
from fake_opener import launch_with_opener, opened
from test_tray import Tray


@pytest.fixture
def live(launch, platform, tmp_path):
    """The app on the live page, with a recording xdg-open on its PATH; (app, devtools, record)."""
    app, devtools, record = launch_with_opener(launch, platform, tmp_path)
    devtools.evaluate("window.__document = 'the first'; true", await_promise=False)
    return app, devtools, record


def same_document(devtools):
    return devtools.evaluate("window.__document", await_promise=False) == ("ok", "the first")


LINKS = [
    pytest.param("https://outside.example/page", ["https://outside.example/page"], id="outside_https"),
    pytest.param("http://outside.example/plain", ["http://outside.example/plain"], id="outside_http"),
    pytest.param("mailto:team@quillomar.ai", ["mailto:team@quillomar.ai"], id="mailto"),
    pytest.param("tel:+15551234", ["tel:+15551234"], id="tel"),
    pytest.param("sms:+15551234", ["sms:+15551234"], id="sms"),
    pytest.param("file:///etc/hostname", [], id="file"),
    pytest.param("smb://files.example/share", [], id="smb"),
    pytest.param("ssh://files.example", [], id="ssh"),
    pytest.param("steam://run/570", [], id="steam"),
    pytest.param("vscode://file/etc/passwd", [], id="editor_handler"),
]


@pytest.mark.parametrize("href,expected", LINKS)
def test_clicked_link_leaves_the_window_on_its_page(live, href, expected):
    app, devtools, record = live
    add_html(devtools, f"<p><a id='link' href='{href}'>a link</a></p>")
    click(devtools, "#link")
    if expected:
        wait_for(lambda: opened(record), 20, message="the desktop's opener to be asked")
    time.sleep(1.5)  # a navigation or a second opening, had there been one, is under way by now
    assert opened(record) == expected
    assert devtools.current_url() == LIVE_URL
    assert same_document(devtools)


def test_clicked_platform_link_stays_in_the_window(live):
    app, devtools, record = live
    add_html(devtools, "<p><a id='link' href='https://other.quillomar.ai/settings'>settings</a></p>")
    click(devtools, "#link")
    app.wait_url("https://other.quillomar.ai/settings")
    assert opened(record) == []


def test_redirects_through_another_host_stay_in_the_window_and_end_on_the_platform(live):
    """As a sign-in through an identity provider runs: the platform sends the window away and the
    provider sends it back, by redirects and scripts, never by a click."""
    app, devtools, record = live
    back = "https://app.quillomar.ai/__redirect?to=" + quote("https://app.quillomar.ai/signed-in", safe="")
    via_outside = "https://outside.example/__redirect?to=" + quote(back, safe="")
    start = "https://app.quillomar.ai/__redirect?to=" + quote(via_outside, safe="")
    add_html(devtools, f"<p><a id='link' href='{start}'>Sign in</a></p>")
    click(devtools, "#link")
    app.wait_url("https://app.quillomar.ai/signed-in")
    history = [entry["url"] for entry in devtools.call("Page.getNavigationHistory")["entries"]]
    assert history[0] == LIVE_URL
    assert opened(record) == []


def test_script_navigation_to_an_outside_page_stays_and_back_returns(live, desktop):
    app, devtools, record = live
    devtools.evaluate("location.href = 'https://outside.example/login'; true", await_promise=False)
    app.wait_url("https://outside.example/login")
    assert opened(record) == []
    wid = app.window()
    wait_for(lambda: desktop.is_focused(wid), 10, message="the window to have the focus")
    desktop.x("xdotool", "key", "alt+Left")
    app.wait_url(LIVE_URL)


def test_tray_connect_to_live_brings_the_window_back_from_an_outside_page(live, desktop):
    app, devtools, record = live
    tray = Tray(desktop, app)
    devtools.evaluate("location.href = 'https://outside.example/login'; true", await_promise=False)
    app.wait_url("https://outside.example/login")
    tray.pick("Connect to Live Platform (Online)")
    app.wait_url(LIVE_URL)


@pytest.mark.parametrize("href", ["smb://files.example/share", "ssh://files.example", "steam://run/570"])
def test_clicked_handler_links_on_an_outside_page_or_in_a_frame_reach_no_opener(live, href):
    app, devtools, record = live
    # In a frame of another origin inside the live page.
    x, y = add_frame(devtools, "https://outside.example/frame?body=" + quote(
        f"<a id=l href='{href}' style='{FILL_CORNER}'>a link</a>"))
    click_at(devtools, x + 100, y + 40)
    # On a page outside the platform, shown in the window.
    devtools.evaluate("location.href = 'https://outside.example/login'; true", await_promise=False)
    app.wait_url("https://outside.example/login")
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"), 30,
             message="the outside page loaded")
    add_html(devtools, f"<p><a id='link' href='{href}'>a link</a></p>")
    click(devtools, "#link")
    time.sleep(2)  # an opener, had one been asked, has run by now
    assert opened(record) == []
    assert devtools.current_url() == "https://outside.example/login"


def test_clicked_link_inside_a_shadow_tree_goes_to_the_browser(live):
    app, devtools, record = live
    status, _ = devtools.evaluate("""(() => {
        const host = document.createElement('div');
        document.body.appendChild(host);
        host.attachShadow({mode: 'open'}).innerHTML =
            "<p><a id='inner' href='https://outside.example/from-shadow'><span>a link in a shadow tree</span></a></p>";
        return true;
    })()""", await_promise=False)
    assert status == "ok"
    status, box = devtools.evaluate("""(() => {
        const r = document.querySelector('div').shadowRoot.querySelector('span').getBoundingClientRect();
        return [r.x + r.width / 2, r.y + r.height / 2];
    })()""", await_promise=False)
    click_at(devtools, *box)
    wait_for(lambda: opened(record), 20, message="the browser to be asked")
    time.sleep(1.5)
    assert opened(record) == ["https://outside.example/from-shadow"]
    assert devtools.current_url() == LIVE_URL
    assert same_document(devtools)


def test_clicked_top_link_in_a_frame_of_the_page_origin_goes_to_the_browser(live):
    app, devtools, record = live
    x, y = add_frame(devtools, "https://app.quillomar.ai/frame?body=" + quote(
        f"<a id=l target=_top href='https://outside.example/from-frame' style='{FILL_CORNER}'>a link</a>"))
    click_at(devtools, x + 100, y + 40)
    wait_for(lambda: opened(record), 20, message="the browser to be asked")
    time.sleep(1.5)
    assert opened(record) == ["https://outside.example/from-frame"]
    assert devtools.current_url() == LIVE_URL
    assert same_document(devtools)
