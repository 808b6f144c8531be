# SPDX-License-Identifier: MIT
"""The offline page on the private scheme, a start that keeps the window answering while the first
probe waits, and a live page that comes back after its load failed; the real binary with the
stand-in platform in the test's own network namespace."""
import pathlib
import time

from conftest import LIVE_URL, OFFLINE_URL, PLATFORM_NAMES, wait_for
from test_tray import Tray

# The monitor's period, one probe attempt, and room for a loaded machine.
CYCLE = 5 + 1.5
RECONNECT_BOUND = CYCLE + 10
LIVE_TITLE = "app.quillomar.ai/chat"  # the stand-in platform's title for the live page


def page_text(app):
    status, text = app.devtools().evaluate("document.body ? document.body.innerText : ''", await_promise=False)
    return text if status == "ok" and text else ""


def page_title(app):
    return app.devtools().evaluate("document.title", await_promise=False)[1]


def status_line(app):
    return app.devtools().evaluate(
        "(document.getElementById('status') || {}).textContent || ''", await_promise=False)[1] or ""


def press(app, key, code, text=None):
    for kind in ("keyDown", "keyUp"):
        extra = {"text": text} if text and kind == "keyDown" else {}
        app.devtools().call("Input.dispatchKeyEvent", type=kind, key=key, code=key, windowsVirtualKeyCode=code,
                            nativeVirtualKeyCode=code, **extra)


def fits(app):
    """The page's content lies inside the viewport: nothing to scroll sideways, the button in view."""
    return app.devtools().evaluate(
        "document.documentElement.scrollWidth <= innerWidth && "
        "document.getElementById('check').getBoundingClientRect().bottom <= innerHeight", await_promise=False)[1]


def test_platform_down_at_start_shows_the_offline_page_and_live_follows(launch, platform, desktop):
    platform.down()
    app = launch()
    app.wait_url(OFFLINE_URL)
    devtools = app.devtools()

    # The page's script runs after its style sheet has loaded; its first answer shows both are in.
    line = wait_for(lambda: status_line(app).startswith("Last checked at") and status_line(app), 30,
                    message="the result of the page's first check")
    assert line.endswith("the platform does not answer."), line
    text = page_text(app)
    assert "ERR_" not in text, text
    assert "Quillomar can’t reach the platform" in text
    assert "goes back to the live chat by itself as soon as the platform answers" in text
    assert "You chose the offline page" not in text

    assert devtools.evaluate("window.__quillomar_bridge__.invoke('check_online_status')") == ("ok", False)
    assert devtools.evaluate("window.__quillomar_bridge__.invoke('is_offline_by_choice')") == ("ok", False)
    # A strict policy; the page refers to its own two files on the private scheme and nothing else, and
    # its style sheet applies.
    policy = devtools.evaluate(
        "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content", await_promise=False)[1]
    assert policy.startswith("default-src 'none'"), policy
    assert devtools.evaluate(
        "[...document.querySelectorAll('[src],[href]')].map(e => e.src || e.href)", await_promise=False) == (
        "ok", ["quill://localhost/offline.css", "quill://localhost/offline.js"])
    assert devtools.evaluate("getComputedStyle(document.getElementById('offline')).borderTopLeftRadius",
                             await_promise=False) == ("ok", "14px")
    # At the window's minimum size everything is still in view.
    wid = app.window()
    desktop.x("xdotool", "windowsize", str(wid), "420", "600")
    wait_for(lambda: desktop.geometry(wid)[2:] == (420, 600), 10, message="the window at its minimum size")
    wait_for(lambda: fits(app), 10, message="the offline page fitting the minimum size")
    # The button that checks at once is reached with the Tab key and pressed with Enter.
    press(app, "Tab", 9)
    assert devtools.evaluate("document.activeElement.id", await_promise=False) == ("ok", "check")
    devtools.evaluate("document.getElementById('check').addEventListener('click', () => window.pressed = true)",
                      await_promise=False)
    press(app, "Enter", 13, text="\r")
    wait_for(lambda: devtools.evaluate("window.pressed === true", await_promise=False)[1], 10,
             message="the button pressed with the keyboard")

    platform.up()
    started = time.monotonic()
    wait_for(lambda: page_title(app) == LIVE_TITLE, RECONNECT_BOUND, interval=0.25, message="the live page")
    print(f"offline page to live {time.monotonic() - started:.2f}s after the platform came up")
    assert app.devtools().current_url() == LIVE_URL


def test_tray_offline_item_shows_the_page_chosen_by_hand(launch, platform, desktop):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    Tray(desktop, app).pick("Switch to Cached Offline Bundle")
    app.wait_url(OFFLINE_URL)

    # The page shows its usual wording until its first check has answered; wait for that answer.
    def chosen_wording_shown():
        shown = page_text(app)
        return "You chose the offline page" in shown and "Quillomar can’t reach the platform" not in shown
    wait_for(chosen_wording_shown, 30, message="the chosen-by-hand wording")
    text = page_text(app)
    assert "Connect to Live Platform" in text
    assert "Quillomar can’t reach the platform" not in text
    wait_for(lambda: status_line(app).endswith(": the platform answers."), 30,
             message="the page's check finding the platform")

    time.sleep(CYCLE + 1)  # a monitor cycle leaves the chosen page alone
    assert app.devtools().current_url() == OFFLINE_URL
    assert "You chose the offline page" in page_text(app)


def test_window_answers_while_the_first_probe_waits_on_a_silent_platform(launch, platform, desktop, netns):
    # Twelve silent addresses for the platform's name: the first probe waits 12 x 1.5 s.
    addresses = [f"127.0.0.{n}" for n in range(1, 13)]
    hosts = pathlib.Path("/etc/netns") / netns.name / "hosts"
    hosts.write_text("127.0.0.1 localhost\n" + "".join(f"{a} {' '.join(PLATFORM_NAMES)}\n" for a in addresses))
    platform.silent(host="0.0.0.0")

    app = launch()
    wid = app.window()
    tray = Tray(desktop, app)
    wait_for(lambda: desktop.is_shown(wid), 20, message="the window shown")

    tray.click()
    wait_for(lambda: not desktop.is_viewable(wid), 10, message="the window hidden by a tray click")
    assert app.devtools().current_url() != OFFLINE_URL, "the first probe should still be waiting"

    second = launch(home=app.home, wait_window=False)
    assert second.wait_exit(30) == 0
    wait_for(lambda: desktop.is_shown(wid), 10, message="the window raised by a second launch")
    assert app.devtools().current_url() != OFFLINE_URL, "the first probe should still be waiting"

    app.wait_url(OFFLINE_URL, timeout=60)


def test_live_page_that_failed_to_load_comes_back_when_the_platform_answers(launch, platform):
    platform.bad_gateway()
    app = launch()
    app.wait_url(LIVE_URL)
    wait_for(lambda: "502 Bad Gateway" in page_text(app), 30, message="the gateway's error")

    platform.resetting()
    time.sleep(CYCLE + 2)
    assert app.devtools().current_url() == LIVE_URL, "a failed live page never sends the window offline"
    assert page_title(app) != LIVE_TITLE

    platform.up()
    started = time.monotonic()
    wait_for(lambda: page_title(app) == LIVE_TITLE, 2 * CYCLE + 10, interval=0.25, message="the live page again")
    print(f"failed live page to live {time.monotonic() - started:.2f}s after the platform answered")
    assert app.devtools().current_url() == LIVE_URL


def state_changes(app):
    return app.devtools().evaluate("window.__state_changes", await_promise=False)[1]


def test_live_region_is_announced_on_a_change_of_state_only(launch, platform, desktop):
    """The page's live region holds the state alone: the time of each check changes beside it, and the
    region changes once when the platform comes back, which a screen reader announces once."""
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    Tray(desktop, app).pick("Switch to Cached Offline Bundle")  # the page stays when the platform is back
    app.wait_url(OFFLINE_URL)
    platform.down()
    wait_for(lambda: status_line(app).endswith(": the platform does not answer."), 30,
             message="the page's check finding the platform down")
    devtools = app.devtools()
    assert devtools.evaluate("[...document.querySelectorAll('[aria-live], [role=status]')].map(e => e.id)",
                             await_promise=False) == ("ok", ["state"])
    devtools.evaluate(
        "window.__state_changes = 0; new MutationObserver(r => { window.__state_changes += r.length; })"
        ".observe(document.getElementById('state'), {childList: true, characterData: true, subtree: true}); true",
        await_promise=False)
    first = status_line(app)
    time.sleep(15)
    assert state_changes(app) == 0
    assert status_line(app) != first, "the time of the last check moves on"

    platform.up()
    wait_for(lambda: status_line(app).endswith(": the platform answers."), 30,
             message="the page's check finding the platform back")
    time.sleep(CYCLE + 1)
    assert state_changes(app) == 1
