# SPDX-License-Identifier: MIT
"""The pages' notifications as the desktop sees them, on the real binary: each one stays on the
desktop unless a later one of the same origin carries its non-empty tag; what the page wrote is
shown as text by services that read markup; one the desktop cannot show, or lets go, is closed on
the page too."""
import json
import re

import pytest

from conftest import running_desktop, wait_for
from test_permissions import NotificationService, hide_window, live_page_granted_notifications


def notify(devtools, slot, title, options):
    """new Notification(title, options) kept as window[slot], counting its close events."""
    devtools.evaluate(
        f"window[{json.dumps(slot)}] = new Notification({json.dumps(title)}, {json.dumps(options)});"
        f" window[{json.dumps(slot)}].closes = 0;"
        f" window[{json.dumps(slot)}].onclose = () => {{ window[{json.dumps(slot)}].closes += 1; }}; true",
        await_promise=False)


def closes(devtools, slot):
    return devtools.evaluate(f"window[{json.dumps(slot)}].closes", await_promise=False)[1]


def notifies(service, count):
    return wait_for(lambda: (lambda calls: calls if len(calls) >= count else None)(service.calls("Notify")), 30,
                    interval=0.2, message=f"{count} Notify calls")


@pytest.fixture
def service(desktop, tmp_path):
    s = NotificationService(desktop, tmp_path / "notifications.jsonl")
    try:
        yield s
    finally:
        s.stop()


# Pairs of notifications, by tag (None: no tag), and whether the second takes the first's place.
PAIRS = [
    ("untagged", None, None, False),
    ("same tag", "chat-7", "chat-7", True),
    ("different tags", "chat-8", "chat-9", False),
    ("tagged then untagged", "chat-10", None, False),
    ("untagged then tagged", None, "chat-11", False),
]


def test_only_a_non_empty_equal_tag_replaces_a_notification(launch, platform, service):
    app, devtools = live_page_granted_notifications(launch, platform)
    sent = 0
    for name, first, second, replaces in PAIRS:
        for n, tag in enumerate((first, second)):
            notify(devtools, f"{name}-{n}", f"{name} {n}", {"body": "text", **({"tag": tag} if tag else {})})
            sent += 1
            calls = notifies(service, sent)
        earlier, later = calls[-2], calls[-1]
        assert earlier["replaces_id"] == 0, name
        assert later["replaces_id"] == (earlier["id"] if replaces else 0), name
    # Nothing was taken off the desktop by the application along the way.
    assert service.calls("CloseNotification") == []


# What the page wrote, and what a service shows for it: summaries are never markup, bodies are
# markup to services that list "body-markup".
TITLE = "<b>Ada</b> & 'Bob'"
BODY = "<a href=\"https://phish.example/\">Open your account</a> & 'more' <img src='x'/>"
ESCAPED_BODY = ("&lt;a href=&quot;https://phish.example/&quot;&gt;Open your account&lt;/a&gt; &amp; &#39;more&#39;"
                " &lt;img src=&#39;x&#39;/&gt;")


def test_page_text_reaches_the_service_as_text_whatever_it_reads(launch, platform, desktop, tmp_path):
    plain = NotificationService(desktop, tmp_path / "plain.jsonl")
    try:
        app, devtools = live_page_granted_notifications(launch, platform)
        notify(devtools, "first", TITLE, {"body": BODY})
        (call,) = notifies(plain, 1)
        assert (call["summary"], call["body"]) == (TITLE, BODY)
    finally:
        plain.stop()
    # The desktop's service is replaced by one that reads markup: the body is escaped from now on,
    # and the new service is asked once what it reads.
    markup = NotificationService(desktop, tmp_path / "markup.jsonl", capabilities=["body-markup", "body-hyperlinks"])
    try:
        for n in range(2):
            notify(devtools, f"markup-{n}", TITLE, {"body": BODY})
            call = notifies(markup, n + 1)[-1]
            assert (call["summary"], call["body"]) == (TITLE, ESCAPED_BODY)
        assert len(markup.calls("GetCapabilities")) == 1
    finally:
        markup.stop()


# A page's title and body reach the service cut to what a service shows, never inside a character:
# here the cut falls in the middle of a character outside the basic plane (two UTF-16 units).
def test_a_pages_long_title_and_body_reach_the_service_cut(launch, platform, service):
    app, devtools = live_page_granted_notifications(launch, platform)
    title = "t" * 254 + "\U0001F600" + "t" * 5000
    body = "b" * 4094 + "\U0001F600" + "b" * 100000
    notify(devtools, "long", title, {"body": body})
    (call,) = notifies(service, 1)
    assert call["summary"] == "t" * 254 + "\u2026"
    assert call["body"] == "b" * 4094 + "\u2026"


@pytest.fixture
def bare_desktop(tmp_path):
    with running_desktop(tmp_path, tray=False) as d:
        yield d


def test_without_a_service_or_a_tray_the_notification_is_closed_on_the_page(launch, platform, bare_desktop):
    app, devtools = live_page_granted_notifications(lambda **kw: launch(on=bare_desktop, **kw), platform)
    notify(devtools, "lost", "New message", {"body": "nowhere to show"})
    wait_for(lambda: closes(devtools, "lost") == 1, 30, interval=0.2, message="the page's onclose")


def test_a_balloon_that_gives_way_closes_its_notification_on_the_page(launch, platform):
    app, devtools = live_page_granted_notifications(launch, platform)
    notify(devtools, "first", "First", {"body": "one"})
    wait_for(lambda: app.desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid), "--name",
                                   "^First: one$", check=False).split(), 30, message="the first balloon")
    notify(devtools, "second", "Second", {"body": "two"})
    wait_for(lambda: closes(devtools, "first") == 1, 30, interval=0.2, message="the first one's onclose")
    assert closes(devtools, "second") == 0
    # The second balloon closes itself after its time: that notification is over as well.
    wait_for(lambda: closes(devtools, "second") == 1, 40, interval=0.5, message="the second one's onclose")


def open_on_service(service):
    """The service's ids that a Notify put up and no CloseNotification took down."""
    calls = service.calls()
    shown = {c["id"] for c in calls if c["call"] == "Notify"}
    return shown - {c["id"] for c in calls if c["call"] == "CloseNotification"}


# When the page closes each notification of a burst: at once, before the engine has shown it (the
# engine drops that close and shows it all the same), in a microtask, in a later task, or once it
# is shown; and with a desktop that answers each Notify half a second late, so the closes come
# before it has named the notifications.
EARLY_CLOSES = [
    ("at once", "n.close();", 0),
    ("in a microtask", "Promise.resolve().then(() => n.close());", 0),
    ("in a later task", "setTimeout(() => n.close(), 0);", 0),
    ("once shown", "n.onshow = () => n.close();", 0),
    ("before a slow desktop names it", "setTimeout(() => n.close(), 0);", 500),
    ("at once, on a slow desktop", "n.close();", 500),
]
BURST = 300


@pytest.mark.parametrize("close,answer_delay_ms", [c[1:] for c in EARLY_CLOSES], ids=[c[0] for c in EARLY_CLOSES])
def test_every_notification_of_a_burst_that_the_page_closes_leaves_the_desktop(launch, platform, desktop, tmp_path,
                                                                               close, answer_delay_ms):
    service = NotificationService(desktop, tmp_path / "notifications.jsonl", answer_delay_ms=answer_delay_ms)
    try:
        app, devtools = live_page_granted_notifications(launch, platform)
        devtools.evaluate(
            "window.closes = 0;"
            f" for (let i = 0; i < {BURST}; i++) {{"
            "   const n = new Notification('burst ' + i, {body: 'b'}); n.addEventListener('close', () => closes++);"
            f"  {close} }} true", await_promise=False)
        wait_for(lambda: devtools.evaluate("closes", await_promise=False) == ("ok", BURST), 60, interval=0.2,
                 message="the page's close events")
        wait_for(lambda: service.calls("Notify") and not open_on_service(service), 30, interval=0.5,
                 message="nothing of the burst left on the desktop")
    finally:
        service.stop()


SUMMARY = re.compile(r"1 more notification|\d+ more notifications")


def test_a_burst_reaches_the_desktop_in_order_and_merged_beyond_the_rate(launch, platform, service):
    app, devtools = live_page_granted_notifications(launch, platform)
    wid = app.window()
    hide_window(app, wid)
    devtools.evaluate(
        "window.clicked = null; window.closes = 0; window.notes = [];"
        " for (let i = 0; i < 500; i++) {"
        "   const n = new Notification('burst ' + i, {body: 'message ' + i}); notes.push(n);"
        "   n.onclick = () => { clicked = i; }; n.addEventListener('close', () => closes++); } true",
        await_promise=False)
    summary = wait_for(lambda: (lambda c: c if c and c[-1]["summary"] == "490 more notifications" else None)(
        [c for c in service.calls("Notify") if SUMMARY.fullmatch(c["summary"])]), 30, interval=0.5,
        message="the summary counting all the rest")
    assert summary[0]["summary"] == "1 more notification"
    alone = [c for c in service.calls("Notify") if not SUMMARY.fullmatch(c["summary"])]
    assert [c["summary"] for c in alone] == [f"burst {i}" for i in range(10)]
    assert summary[-1]["body"] == "burst 499"
    assert {c["id"] for c in summary} == {summary[0]["id"]}, "the summary is updated in its own place"
    assert len(summary) <= 12, "the summary is sent again at most about once a second"

    # A click on the summary acts on the newest notification; the ones it held are over.
    service.invoke(summary[-1]["id"], "default")
    wait_for(lambda: app.desktop.is_shown(wid) and app.desktop.is_focused(wid), 30, message="the window revealed")
    wait_for(lambda: devtools.evaluate("clicked", await_promise=False) == ("ok", 499), 20, message="the onclick")
    wait_for(lambda: devtools.evaluate("closes", await_promise=False) == ("ok", 490), 30, interval=0.2,
             message="the merged ones closed on the page")
