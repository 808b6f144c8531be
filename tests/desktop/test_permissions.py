# SPDX-License-Identifier: MIT
"""What pages may use beyond the bridge, on the real binary: notifications through the desktop's
notification service (a recording stand-in on the test's session bus), the clipboard, the
microphone and camera behind a question to the user (Chromium's fake devices), and full screen.
Pages of the platform get them; pages of other origins are refused at once."""
import json
import os
import pathlib
import subprocess
import time
import urllib.parse

import pytest
from Xlib import Xatom, display as xdisplay

from conftest import HERE, LIVE_URL, _kill, wait_for
from page_input import x_click

OUTSIDE_URL = "https://outside.example/"
DIALOG_TITLE = "Quillomar permission request"
FAKE_DEVICES = {"QTWEBENGINE_CHROMIUM_FLAGS": "--use-fake-device-for-media-stream"}


class NotificationService:
    """The recording service (notification_service.py) on the desktop's session bus."""

    def __init__(self, desktop, log, capabilities=(), answer_delay_ms=0):
        """capabilities: what GetCapabilities lists besides "actions", "body" and "icon-static";
        answer_delay_ms: how late each Notify is answered."""
        self.desktop = desktop
        self.log = log
        self.proc = subprocess.Popen(["/usr/bin/python3", str(HERE / "notification_service.py"), str(log),
                                      f"--answer-delay={answer_delay_ms}", *capabilities],
                                     env=desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, start_new_session=True)
        assert self.proc.stdout.readline().strip() == "ready", "the notification service did not start"

    def calls(self, name=None):
        if not self.log.exists():
            return []
        calls = [json.loads(line) for line in self.log.read_text().splitlines() if line.strip()]
        return [c for c in calls if name is None or c["call"] == name]

    def invoke(self, nid, key="default"):
        """The user picks an action (or clicks the notification itself: "default")."""
        subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.freedesktop.Notifications",
                        "/org/freedesktop/Notifications", "io.quillomar.test.Recorder.Invoke",
                        f"uint32:{nid}", f"string:{key}"], env=self.desktop.env, check=True, timeout=20)

    def stop(self):
        _kill(self.proc)


@pytest.fixture
def notification_service(desktop, tmp_path):
    service = NotificationService(desktop, tmp_path / "notifications.jsonl")
    try:
        yield service
    finally:
        service.stop()


def evaluate(devtools, expression, timeout=60):
    """Evaluates as if the user had just clicked in the page (transient activation), awaiting promises."""
    result = devtools.call("Runtime.evaluate", timeout=timeout, expression=expression, awaitPromise=True,
                           returnByValue=True, userGesture=True)
    if "exceptionDetails" in result:
        exception = result["exceptionDetails"].get("exception", {})
        return "error", exception.get("description", exception.get("value"))
    return "ok", result["result"].get("value")


def open_page(app, url):
    devtools = app.devtools()
    if devtools.current_url() != url:
        devtools.navigate(url)
    app.wait_url(url)
    wait_for(lambda: devtools.evaluate("document.readyState", await_promise=False) == ("ok", "complete"),
             30, interval=0.2, message=f"{url} loaded")
    return devtools


def hide_window(app, wid):
    app.desktop.close(wid)
    wait_for(lambda: not app.desktop.is_shown(wid), 20, message="the window hidden")


def dialogs(app):
    return app.desktop.windows_of(app.pid, DIALOG_TITLE)


def answer_dialog(app, key):
    """Waits for the question and picks a button by its mnemonic: "a" Allow, "d" Don't allow."""
    dialog = wait_for(lambda: next(iter(dialogs(app)), None), 30, message="the permission dialog")
    app.desktop.x("xdotool", "windowactivate", "--sync", str(dialog), check=False)
    app.desktop.x("xdotool", "key", "--clearmodifiers", f"alt+{key}")
    wait_for(lambda: not dialogs(app), 20, message="the dialog gone")


def media_request(devtools, constraints, slot):
    """Starts getUserMedia; its outcome lands in window[slot] as "ok:<tracks>" or "error:<name>"."""
    devtools.evaluate(
        f"window[{json.dumps(slot)}] = 'pending'; navigator.mediaDevices.getUserMedia({json.dumps(constraints)})"
        f".then(s => {{ window[{json.dumps(slot)}] = 'ok:' + s.getTracks().length; s.getTracks().forEach(t => t.stop()); }},"
        f" e => {{ window[{json.dumps(slot)}] = 'error:' + e.name; }}); true", await_promise=False)


def media_outcome(devtools, slot, timeout=30):
    return wait_for(lambda: (lambda v: v if v not in (None, "pending") else None)(
        devtools.evaluate(f"window[{json.dumps(slot)}]", await_promise=False)[1]), timeout,
        interval=0.2, message=f"the outcome of {slot}")


# ---------------------------------------------------------------- notifications

def live_page_granted_notifications(launch, platform):
    """The app on the live page, which asked for notifications and was granted them; (app, devtools)."""
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    assert evaluate(devtools, "Notification.requestPermission()") == ("ok", "granted")
    return app, devtools


def test_notification_reaches_the_service_and_its_click_reveals_the_window_and_the_page(
        launch, platform, notification_service):
    app, devtools = live_page_granted_notifications(launch, platform)
    wid = app.window()

    hide_window(app, wid)
    devtools.evaluate("window.clicks = 0; window.shown = false;"
                      "window.note = new Notification('New message', {body: 'Ada: are you there?'});"
                      "note.onclick = () => { window.clicks += 1; }; note.onshow = () => { window.shown = true; }; true",
                      await_promise=False)
    notify = wait_for(lambda: next(iter(notification_service.calls("Notify")), None), 30,
                      message="Notify on the session bus")
    assert notify["summary"] == "New message"
    assert notify["body"] == "Ada: are you there?"
    assert notify["app_name"] == "Quillomar"
    assert notify["app_icon"] == "io.quillomar.desktop"
    assert notify["desktop_entry"] == "io.quillomar.desktop"
    assert "default" in notify["actions"][::2]
    wait_for(lambda: devtools.evaluate("window.shown", await_promise=False) == ("ok", True), 20,
             message="the page's onshow")
    assert not app.desktop.is_shown(wid)

    notification_service.invoke(notify["id"], "default")
    wait_for(lambda: app.desktop.is_shown(wid) and app.desktop.is_focused(wid), 30,
             message="the window shown and focused")
    wait_for(lambda: devtools.evaluate("window.clicks", await_promise=False) == ("ok", 1), 20,
             message="the page's onclick")


def test_a_notification_the_page_closes_is_withdrawn(launch, platform, notification_service):
    app, devtools = live_page_granted_notifications(launch, platform)
    devtools.evaluate("window.note = new Notification('Typing', {body: 'Ada is typing'}); true", await_promise=False)
    notify = wait_for(lambda: next(iter(notification_service.calls("Notify")), None), 30, message="Notify")
    devtools.evaluate("note.close(); true", await_promise=False)
    wait_for(lambda: [c["id"] for c in notification_service.calls("CloseNotification")] == [notify["id"]], 20,
             message="CloseNotification for it")


def _urgent(wid, env):
    """Whether the window asks for attention: the urgency hint, or the window manager's state for it."""
    d = xdisplay.Display(env["DISPLAY"])
    try:
        window = d.create_resource_object("window", wid)
        hints = window.get_wm_hints()
        urgency = bool(hints and hints.flags & (1 << 8))
        state = window.get_full_property(d.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
        demands = d.intern_atom("_NET_WM_STATE_DEMANDS_ATTENTION")
        return urgency or bool(state and demands in state.value)
    finally:
        d.close()


def test_a_notification_asks_for_attention_until_the_window_is_activated(launch, platform, notification_service):
    app, devtools = live_page_granted_notifications(launch, platform)
    wid = app.window()
    wait_for(lambda: app.desktop.is_focused(wid), 20, message="the window focused")
    assert not _urgent(wid, app.env)

    # The user works in another application.
    other = subprocess.Popen(["xmessage", "-name", "quillomar-test-other", "-geometry", "300x100+50+50",
                              "another application"], env=app.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        other_wid = int(wait_for(lambda: app.desktop.x("xdotool", "search", "--classname", "^quillomar-test-other$",
                                                       check=False).split()[-1:], 20,
                                 message="the other application's window")[0])
        app.desktop.x("xdotool", "windowactivate", str(other_wid), check=False)
        wait_for(lambda: not app.desktop.is_focused(wid), 20, message="the window not active")
        # The application has seen it too, not only the window manager.
        wait_for(lambda: devtools.evaluate("document.hasFocus()", await_promise=False) == ("ok", False), 20,
                 message="the page without focus")

        devtools.evaluate("new Notification('New message', {body: 'ping'}); true", await_promise=False)
        wait_for(lambda: notification_service.calls("Notify"), 30, message="Notify")
        wait_for(lambda: _urgent(wid, app.env), 20, message="the window asking for attention")

        app.desktop.x("xdotool", "windowactivate", str(wid), check=False)
        wait_for(lambda: app.desktop.is_focused(wid), 20, message="the window activated")
        wait_for(lambda: not _urgent(wid, app.env), 20, message="the attention request cleared")
    finally:
        _kill(other)


def test_a_page_of_another_origin_is_denied_notifications(launch, platform, notification_service):
    platform.up()
    app = launch()
    devtools = open_page(app, OUTSIDE_URL)
    assert evaluate(devtools, "Notification.requestPermission()") == ("ok", "denied")
    assert evaluate(devtools, "new Promise(done => { const n = new Notification('Win a prize');"
                              " n.onerror = () => done('error'); n.onshow = () => done('shown'); })") == ("ok", "error")
    time.sleep(2)
    assert notification_service.calls() == []


def test_without_a_notification_service_a_tray_balloon_shows_the_notification(launch, platform):
    app, devtools = live_page_granted_notifications(launch, platform)
    wid = app.window()
    hide_window(app, wid)
    before = set(app.desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid),
                               check=False).split())
    devtools.evaluate("window.clicks = 0; window.note = new Notification('New message', {body: 'from the tray'});"
                      "note.onclick = () => { window.clicks += 1; }; true", await_promise=False)

    def balloon():
        now = set(app.desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid),
                                check=False).split())
        return next(iter(now - before - {str(wid)}), None)
    shown = int(wait_for(balloon, 30, message="a balloon on the tray icon"))
    if os.environ.get("QUILLOMAR_SCREENSHOTS"):
        app.desktop.screenshot(pathlib.Path(os.environ["QUILLOMAR_SCREENSHOTS"]) / "tray-balloon.png")
    x, y, w, h = app.desktop.geometry(shown)
    app.desktop.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    wait_for(lambda: app.desktop.is_shown(wid) and app.desktop.is_focused(wid), 30,
             message="the window shown and focused")
    wait_for(lambda: devtools.evaluate("window.clicks", await_promise=False) == ("ok", 1), 20,
             message="the page's onclick")


# ---------------------------------------------------------------- clipboard

def _clipboard(app):
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=app.env, capture_output=True,
                          text=True, timeout=20).stdout


# Buttons that copy and paste as a chat page's do, and keep what became of their last try.
CLIPBOARD_BUTTONS = """<button id=copy style='position:fixed;left:0;top:0;width:200px;height:60px'
  onclick="navigator.clipboard.writeText(this.dataset.text).then(() => window.copied = 'written',
           (e) => window.copied = e.name)">copy</button>
<button id=paste style='position:fixed;left:220px;top:0;width:200px;height:60px'
  onclick="navigator.clipboard.readText().then((t) => window.pasted = t, (e) => window.pasted = e.name)">paste</button>"""


def add_clipboard_buttons(devtools):
    assert devtools.evaluate("document.body.insertAdjacentHTML('beforeend', " + json.dumps(CLIPBOARD_BUTTONS) +
                             "); window.copied = window.pasted = null; true", await_promise=False) == ("ok", True)


def press_copy(app, wid, devtools, text):
    """The user clicks the copy button, which copies text; what became of it."""
    devtools.evaluate(f"document.getElementById('copy').dataset.text = {json.dumps(text)}; window.copied = null",
                      await_promise=False)
    x_click(app, wid, devtools, "#copy")
    return wait_for(lambda: devtools.evaluate("window.copied", await_promise=False)[1], 20, message="the copy")


def press_paste(app, wid, devtools, timeout=20):
    devtools.evaluate("window.pasted = null", await_promise=False)
    x_click(app, wid, devtools, "#paste")
    return wait_for(lambda: devtools.evaluate("window.pasted", await_promise=False)[1], timeout, message="the paste")


class ClipboardOwner:
    """Another program that owns the X clipboard with text (xclip), until stopped."""

    def __init__(self, app, text):
        # -quiet keeps xclip in the foreground, owning the clipboard until it is ended.
        self.proc = subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "clipboard"], stdin=subprocess.PIPE,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.env, text=True,
                                     start_new_session=True)
        self.proc.stdin.write(text)
        self.proc.stdin.close()
        wait_for(lambda: _clipboard(app) == text, 20, message="xclip owning the clipboard")

    def stop(self):
        _kill(self.proc)


def live_page_in_focused_window(launch, platform):
    """The app on the live page, its window focused; (app, window id, devtools)."""
    platform.up()
    app = launch()
    wid = app.window()
    wait_for(lambda: app.desktop.is_focused(wid), 20, message="the window focused")
    return app, wid, open_page(app, LIVE_URL)


def test_clipboard_from_the_live_page_upon_the_users_click_only(launch, platform):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    add_clipboard_buttons(devtools)
    assert press_copy(app, wid, devtools, "copied from the live page") == "written"
    wait_for(lambda: _clipboard(app) == "copied from the live page", 20, message="the X clipboard")
    # The copy button keeps working, click after click.
    assert press_copy(app, wid, devtools, "copied again") == "written"
    wait_for(lambda: _clipboard(app) == "copied again", 20, message="the X clipboard")
    # A key press counts as a click does: Enter on the focused button.
    devtools.evaluate("document.getElementById('copy').dataset.text = 'copied by a key'; window.copied = null;"
                      " document.getElementById('copy').focus(); true", await_promise=False)
    app.desktop.x("xdotool", "key", "Return")
    assert wait_for(lambda: devtools.evaluate("window.copied", await_promise=False)[1], 20,
                    message="the copy") == "written"
    wait_for(lambda: _clipboard(app) == "copied by a key", 20, message="the X clipboard")

    owner = ClipboardOwner(app, "pasted into the live page")
    try:
        assert press_paste(app, wid, devtools) == "pasted into the live page"
    finally:
        owner.stop()

    devtools = open_page(app, OUTSIDE_URL)
    add_clipboard_buttons(devtools)
    assert press_copy(app, wid, devtools, "copied from outside") == "NotAllowedError"
    assert press_paste(app, wid, devtools) == "NotAllowedError"
    assert _clipboard(app) != "copied from outside"


def _script_uses_the_clipboard(devtools):
    """A script of the page copies and reads on its own; the names of what each met."""
    return evaluate(devtools, """(async () => {
        const copy = await navigator.clipboard.writeText('taken by a script').then(() => 'written', e => e.name);
        const read = await navigator.clipboard.readText().then(t => t, e => e.name);
        return [copy, read];
    })()""")


def _no_press(app, wid, devtools):
    pass


def _press_long_ago(app, wid, devtools):
    x_click(app, wid, devtools, "#idle")
    time.sleep(6)


def _press_then_hide(app, wid, devtools):
    x_click(app, wid, devtools, "#idle")
    hide_window(app, wid)


# Another program's window, which takes the focus from the app's when activated.
OTHER_PROGRAM = """
import time
from Xlib import X, display
d = display.Display()
w = d.screen().root.create_window(0, 0, 300, 200, 0, X.CopyFromParent)
w.set_wm_name('Other program')
w.map()
d.sync()
print(w.id, flush=True)
time.sleep(120)
"""


def _press_then_another_window_focused(app, wid, devtools):
    other = subprocess.Popen(["/usr/bin/python3", "-c", OTHER_PROGRAM], env=app.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    other_wid = other.stdout.readline().strip()
    x_click(app, wid, devtools, "#idle")
    app.desktop.x("xdotool", "windowactivate", "--sync", other_wid, check=False)
    wait_for(lambda: not app.desktop.is_focused(wid), 20, message="the other window focused")
    return other


def _press_in_a_frame_of_another_site(app, wid, devtools):
    frame = "https://outside.example/frame?body=" + urllib.parse.quote(
        "<button id=b style='position:fixed;inset:0' onclick='window.pressed=1'>frame</button>")
    assert evaluate(devtools, f"""new Promise(resolve => {{
        const f = document.createElement('iframe');
        f.id = 'frame';
        f.style = 'position:fixed;left:0;top:100px;width:300px;height:120px;border:0';
        f.onload = () => resolve(true);
        f.src = {json.dumps(frame)};
        document.body.appendChild(f);
    }})""") == ("ok", True)
    x_click(app, wid, devtools, "#frame")


# What comes before a script of the live page uses the clipboard (each step answers a program it
# started, or None). Whatever the DevTools input carries (evaluate marks each evaluation a user
# gesture), none of these is a press of the user in the live page's document, in a shown, focused
# window, a moment ago.
@pytest.mark.parametrize("before", [
    pytest.param(_no_press, id="no_press"),
    pytest.param(_press_long_ago, id="a_press_six_seconds_ago"),
    pytest.param(_press_then_hide, id="a_press_then_the_window_hidden"),
    pytest.param(_press_then_another_window_focused, id="a_press_then_another_window_focused"),
    pytest.param(_press_in_a_frame_of_another_site, id="a_press_in_a_frame_of_another_site"),
])
def test_a_script_gets_no_clipboard_without_a_fresh_press_of_the_user(launch, platform, before):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    devtools.evaluate("document.body.insertAdjacentHTML('beforeend', \"<p id=idle style='position:fixed;"
                      "left:0;top:260px;width:200px;height:40px'>text</p>\"); true", await_promise=False)
    owner = ClipboardOwner(app, "a secret the user copied")
    started = None  # a program the step started, if any
    try:
        started = before(app, wid, devtools)
        assert _script_uses_the_clipboard(devtools) == ("ok", ["NotAllowedError", "NotAllowedError"])
        assert _clipboard(app) == "a secret the user copied"
    finally:
        owner.stop()
        if started is not None:
            _kill(started)


def test_a_paste_of_a_large_text_that_comes_in_parts(launch, platform):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    add_clipboard_buttons(devtools)
    # Far beyond what one X request carries: the owner hands it over in parts (INCR).
    text = "".join(f"line {i} of a long paste, with ü and €\n" for i in range(40000))
    owner = ClipboardOwner(app, text)
    try:
        devtools.evaluate("window.pasted = null", await_promise=False)
        x_click(app, wid, devtools, "#paste")
        wait_for(lambda: devtools.evaluate("window.pasted !== null", await_promise=False)[1], 30,
                 message="the paste")
        assert devtools.evaluate("window.pasted", await_promise=False) == ("ok", text)
    finally:
        owner.stop()


# Another program that takes the clipboard and never hands its contents over.
SILENT_OWNER = """
import sys, time
from Xlib import X, display
d = display.Display()
w = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
w.set_selection_owner(d.intern_atom('CLIPBOARD'), X.CurrentTime)
d.sync()
print('ready', flush=True)
time.sleep(120)
"""


def test_a_paste_from_a_silent_clipboard_owner_leaves_the_window_answering(launch, platform):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    add_clipboard_buttons(devtools)
    owner = subprocess.Popen(["/usr/bin/python3", "-c", SILENT_OWNER], env=app.env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        assert owner.stdout.readline().strip() == "ready"
        devtools.evaluate("window.pasted = null", await_promise=False)
        x_click(app, wid, devtools, "#paste")
        # While the read waits for the owner, the program serves the page's calls at once.
        start = time.monotonic()
        status, title = evaluate(devtools, "window.__quillomar_bridge__.invoke('window.title')")
        waited = time.monotonic() - start
        assert (status, title) == ("ok", "Quillomar")
        assert waited < 2, f"a call took {waited:.1f} s while the clipboard was read"
        assert devtools.evaluate("window.pasted", await_promise=False) == ("ok", None)
        # The owner never answers: the paste is refused after the read's limit.
        assert wait_for(lambda: devtools.evaluate("window.pasted", await_promise=False)[1], 20,
                        message="the paste's answer") == "NotAllowedError"
    finally:
        _kill(owner)


# A frame's page that, asked by its parent, tries both ways a script reads the clipboard: a paste
# command into its own text field (with a paste listener) and the asynchronous clipboard API.
READING_FRAME = r"""<textarea id=t></textarea><script>
addEventListener('message', async (e) => {
  if (e.data !== 'read') return;
  const t = document.getElementById('t');
  t.focus();
  let pasted = null;
  document.addEventListener('paste', (p) => { pasted = p.clipboardData.getData('text/plain'); }, {once: true});
  const result = {command: document.execCommand('paste'), value: t.value};
  result.pasted = pasted;
  try { result.read = await navigator.clipboard.readText(); } catch (error) { result.read = error.name; }
  parent.postMessage(result, '*');
});
</script>"""


def test_a_frame_of_another_origin_inside_the_live_page_cannot_read_the_clipboard_while_the_page_can(
        launch, platform):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    paster = subprocess.Popen(["xclip", "-quiet", "-i", "-selection", "clipboard"], stdin=subprocess.PIPE,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=app.env, text=True,
                              start_new_session=True)
    paster.stdin.write("a secret the user copied")
    paster.stdin.close()
    try:
        wait_for(lambda: _clipboard(app) == "a secret the user copied", 20, message="xclip owning the clipboard")
        # Even when the page lets it use the clipboard (allow=), the frame reads nothing.
        frame = "https://outside.example/frame?body=" + urllib.parse.quote(READING_FRAME)
        report = evaluate(devtools, f"""new Promise(resolve => {{
            const f = document.createElement('iframe');
            f.allow = 'clipboard-read; clipboard-write';
            addEventListener('message', (e) => {{ if (e.source === f.contentWindow) resolve(e.data); }});
            f.onload = () => f.contentWindow.postMessage('read', '*');
            f.src = {json.dumps(frame)};
            document.body.appendChild(f);
        }})""")
        assert report == ("ok", {"command": False, "value": "", "pasted": None, "read": "NotAllowedError"})
        # The page itself reads it, upon the user's click.
        add_clipboard_buttons(devtools)
        assert press_paste(app, wid, devtools) == "a secret the user copied"
    finally:
        _kill(paster)


# ---------------------------------------------------------------- microphone and camera

def test_microphone_and_camera_ask_once_per_run(launch, platform):
    platform.up()
    app = launch(extra_env=FAKE_DEVICES)
    wid = app.window()
    devtools = open_page(app, LIVE_URL)

    # Asked while the window is hidden: the window comes back with the question over it.
    hide_window(app, wid)
    media_request(devtools, {"audio": True}, "mic1")
    wait_for(lambda: dialogs(app), 30, message="the permission dialog")
    assert app.desktop.is_shown(wid)
    if os.environ.get("QUILLOMAR_SCREENSHOTS"):
        time.sleep(1)
        app.desktop.screenshot(pathlib.Path(os.environ["QUILLOMAR_SCREENSHOTS"]) / "permission-dialog.png")
    assert devtools.evaluate("window.mic1", await_promise=False) == ("ok", "pending")
    answer_dialog(app, "a")
    assert media_outcome(devtools, "mic1") == "ok:1"

    # The same question again in this run is not asked.
    media_request(devtools, {"audio": True}, "mic2")
    assert media_outcome(devtools, "mic2", timeout=20) == "ok:1"
    assert not dialogs(app)

    media_request(devtools, {"video": True}, "cam1")
    answer_dialog(app, "d")
    assert media_outcome(devtools, "cam1") == "error:NotAllowedError"
    media_request(devtools, {"video": True}, "cam2")
    assert media_outcome(devtools, "cam2", timeout=20) == "error:NotAllowedError"
    assert not dialogs(app)


def test_other_origins_get_no_devices_and_no_question(launch, platform):
    platform.up()
    app = launch(extra_env=FAKE_DEVICES)
    devtools = open_page(app, OUTSIDE_URL)
    media_request(devtools, {"audio": True, "video": True}, "both")
    assert media_outcome(devtools, "both", timeout=20) == "error:NotAllowedError"
    status, value = evaluate(devtools, "new Promise(done => navigator.geolocation.getCurrentPosition("
                                       "() => done('position'), e => done('error:' + e.code)))")
    assert (status, value) == ("ok", "error:1")  # PERMISSION_DENIED
    assert not dialogs(app)
    wid = app.window()
    before = app.desktop.geometry(wid)
    status, value = evaluate(devtools, "document.documentElement.requestFullscreen().then(() => 'on', e => 'refused')")
    assert (status, value) == ("ok", "refused")
    assert app.desktop.geometry(wid) == before


# ---------------------------------------------------------------- full screen

def _full_screen(app, wid):
    return app.desktop.geometry(wid)[2:] == app.desktop.screen_size()


def test_full_screen_on_and_off(launch, platform):
    app, wid, devtools = live_page_in_focused_window(launch, platform)
    before = app.desktop.geometry(wid)
    assert not _full_screen(app, wid)

    # The page leaves full screen itself.
    assert evaluate(devtools, "document.documentElement.requestFullscreen().then(() => 'on')") == ("ok", "on")
    wait_for(lambda: _full_screen(app, wid), 20, message="the window full screen")
    assert evaluate(devtools, "document.exitFullscreen().then(() => 'off')") == ("ok", "off")
    wait_for(lambda: app.desktop.geometry(wid) == before, 20, message="the window as before")

    # The user presses Escape.
    assert evaluate(devtools, "document.documentElement.requestFullscreen().then(() => 'on')") == ("ok", "on")
    wait_for(lambda: _full_screen(app, wid), 20, message="the window full screen")
    app.desktop.x("xdotool", "key", "--window", str(wid), "Escape")
    wait_for(lambda: app.desktop.geometry(wid) == before, 20, message="the window as before")
    wait_for(lambda: devtools.evaluate("document.fullscreenElement === null", await_promise=False) == ("ok", True),
             20, message="the page out of full screen")
