# SPDX-License-Identifier: MIT
"""The pages' notifications as the desktop sees them, on the real binary: each one stays on the
desktop unless a later one of the same origin carries its non-empty tag; what the page wrote is
shown as text by services that read markup; one the desktop cannot show, or lets go, is closed on
the page too."""
import json

import pytest

from conftest import running_desktop, wait_for
from test_permissions import NotificationService, live_page_granted_notifications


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
