# SPDX-License-Identifier: MIT
"""The program as a screen reader reads it: the real binary on a desktop with the accessibility bus
(at-spi2-core), its flags set as a screen reader sets them, and the accessible tree read over AT-SPI
(pyatspi, in a process of its own: accessible_tree.py). Also that without them nothing changes."""
import json
import subprocess
import time

import pytest

from accessibility_bus import publish_bus_address, set_assistive_technology
from conftest import HERE, OFFLINE_URL, running_desktop, wait_for
from page_input import open_live_page
from test_permissions import DIALOG_TITLE, FAKE_DEVICES, NotificationService, media_outcome, media_request
from test_tray import MENU, Tray


@pytest.fixture(scope="module")
def reader_desktop(tmp_path_factory):
    """A desktop whose accessibility bus says a screen reader is on before any program starts."""
    with running_desktop(tmp_path_factory.mktemp("reader-desktop")) as d:
        set_assistive_technology(d, True)
        yield d


@pytest.fixture
def quiet_bus_desktop(tmp_path):
    """A desktop whose accessibility bus runs, its address published, with no assistive technology on."""
    with running_desktop(tmp_path / "quiet-bus-desktop") as d:
        set_assistive_technology(d, False)
        publish_bus_address(d)
        yield d


def nodes(app):
    """Every node of the app's accessible tree, depth first: dicts with role, name, text, states."""
    out = subprocess.run(["/usr/bin/python3", str(HERE / "accessible_tree.py"), str(app.pid)], env=app.desktop.env,
                         capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        return []
    found = []
    stack = json.loads(out.stdout or "[]")
    while stack:
        node = stack.pop(0)
        found.append(node)
        stack[0:0] = node["children"]
    return found


def has(app, role, name=None, text=None, state=None):
    for node in nodes(app):
        if node["role"] != role:
            continue
        if name is not None and node["name"] != name:
            continue
        if text is not None and text not in node.get("text", "") and text not in node["name"]:
            continue
        if state is not None and state not in node["states"]:
            continue
        return node
    return None


def wait_node(app, role, name=None, text=None, state=None, timeout=60):
    return wait_for(lambda: has(app, role, name, text, state), timeout, interval=1,
                    message=f"a {role} {name or text or ''} {state or ''} in the accessible tree")


def press(desktop, *keys):
    desktop.x("xdotool", "key", "--delay", "120", *keys)


def test_offline_page_reads_with_its_heading_text_state_and_button(launch, platform, reader_desktop):
    platform.down()
    app = launch(on=reader_desktop)
    app.wait_url(OFFLINE_URL)
    wait_node(app, "heading", name="Quillomar can’t reach the platform")
    wait_node(app, "label", text="goes back to the live chat by itself as soon as the platform answers")
    wait_node(app, "push button", name="Check now")
    # The state is read once it is known; the time of the check is readable too.
    def reads(part):
        return any(part in n.get("text", "") + n["name"] for n in nodes(app))
    wait_for(lambda: reads("the platform does not answer."), 60, interval=1, message="the state read")
    assert reads("Last checked at")


def test_live_page_content_and_find_bar_read_and_work_by_keyboard(launch, platform, reader_desktop):
    app, devtools, wid = open_live_page(launch, platform, on=reader_desktop)
    wait_node(app, "heading", text="Stand-in platform")
    wait_for(lambda: reader_desktop.is_focused(wid), 20, message="the window focused")

    press(reader_desktop, "ctrl+f")
    wait_node(app, "text", name="Find in page", state="focused")
    for name in ("Previous match", "Next match", "Close find bar"):
        wait_node(app, "push button", name=name)
    # Tab goes from the text through the three buttons in order, and Enter presses the last.
    for name in ("Previous match", "Next match", "Close find bar"):
        press(reader_desktop, "Tab")
        wait_node(app, "push button", name=name, state="focused", timeout=20)
    press(reader_desktop, "Return")
    wait_for(lambda: not has(app, "push button", name="Close find bar", state="showing"), 20,
             message="the find bar closed by Enter on its close button")


def test_permission_dialog_reads_its_two_buttons_and_answers_by_keyboard(launch, platform, reader_desktop):
    app, devtools, _ = open_live_page(launch, platform, on=reader_desktop, extra_env=FAKE_DEVICES)
    media_request(devtools, {"audio": True}, "mic")
    wait_for(lambda: reader_desktop.windows_of(app.pid, DIALOG_TITLE), 30, message="the permission dialog")
    # Enter or Escape alone denies: the focus starts on "Don't allow"; Tab reaches "Allow", Space presses it.
    wait_node(app, "push button", name="Don't allow", state="focused")
    wait_node(app, "push button", name="Allow")
    press(reader_desktop, "Tab")
    wait_node(app, "push button", name="Allow", state="focused", timeout=20)
    press(reader_desktop, "space")
    assert media_outcome(devtools, "mic") == "ok:1"


def test_without_assistive_technology_nothing_changes_and_a_later_one_is_told_of_the_next_start(
        launch, platform, quiet_bus_desktop, tmp_path):
    notices = NotificationService(quiet_bus_desktop, tmp_path / "notifications.jsonl")
    try:
        platform.down()
        app = launch(on=quiet_bus_desktop)
        app.wait_url(OFFLINE_URL)
        wait_for(lambda: app.devtools().evaluate("document.getElementById('checked-at').textContent",
                                                 await_promise=False)[1], 30, message="the page's first check")
        assert not has(app, "heading")

        # The toolkit joins the accessibility bus only as the program starts: a screen reader that starts
        # later is told, once, that the pages are read from the next start.
        set_assistive_technology(quiet_bus_desktop, True)
        told = wait_for(lambda: notices.calls("Notify"), 30, message="the notice")
        assert [(c["summary"], c["body"]) for c in told] == [(
            "Screen reader",
            "Quillomar's pages can be read from its next start: quit it from the tray menu and start it again.")]
        set_assistive_technology(quiet_bus_desktop, False)
        set_assistive_technology(quiet_bus_desktop, True)
        time.sleep(3)
        assert len(notices.calls("Notify")) == 1
        assert app.proc.poll() is None
    finally:
        notices.stop()


def test_on_a_desktop_without_the_accessibility_bus_the_program_starts_as_before(launch, platform, desktop):
    app, devtools, _ = open_live_page(launch, platform)
    assert devtools.evaluate("document.querySelector('h1').textContent", await_promise=False) == (
        "ok", "Stand-in platform")
    # Asking whether a screen reader is on never starts the accessibility bus.
    owner = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                           env=desktop.env, capture_output=True, text=True, timeout=30, check=True).stdout
    assert owner.split()[-1] == "false", owner


def test_tray_menu_items_read_with_their_texts(launch, reader_desktop):
    app = launch(on=reader_desktop)
    tray = Tray(reader_desktop, app)
    listener = subprocess.Popen(["/usr/bin/python3", str(HERE / "accessible_tree.py"), str(app.pid), "60"],
                                env=reader_desktop.env, stdout=subprocess.PIPE, text=True)
    try:
        assert json.loads(listener.stdout.readline()) == ["listening", ""]
        tray.click(3)
        tray.menu()
        # Down walks the menu: a screen reader hears each item with its text as it gets the focus.
        press(reader_desktop, *["Down"] * len(MENU))
        heard = []
        while not set(MENU) <= {name for role, name in heard if role.endswith("menu item")}:
            line = listener.stdout.readline()
            assert line, f"the menu's items as they got the focus, heard only {heard}"
            heard.append(json.loads(line))
        tray.close_menu()
    finally:
        listener.kill()
        listener.wait()
