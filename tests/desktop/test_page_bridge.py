# SPDX-License-Identifier: MIT
"""The page bridge on the real binary: window.__quillomar_bridge__.invoke from pages of different
origins, the program's check_online_status against the stand-in platform, refusals, the per-launch
key, and that a pending call leaves the window responsive."""
import json
import re
import time
import urllib.parse

from conftest import LIVE_URL, wait_for

BRIDGE = "window.__quillomar_bridge__"


def invoke(devtools, command, args=None, timeout=60):
    """Calls the bridge from the page and waits for its promise: ("ok", value) or ("error", text)."""
    call = f"{BRIDGE}.invoke({json.dumps(command)}" + (f", {json.dumps(args)})" if args is not None else ")")
    return devtools.evaluate(call, timeout=timeout)


def open_page(app, url):
    """Sends the web view to url and waits until the new document has its bridge."""
    devtools = app.devtools()
    if devtools.current_url() != url:
        devtools.navigate(url)
    app.wait_url(url)
    wait_for(lambda: devtools.evaluate(f"document.readyState === 'complete' && typeof {BRIDGE}",
                                       await_promise=False) == ("ok", "object"),
             30, interval=0.2, message=f"the bridge in {url}")
    return devtools


def test_live_page_gets_its_online_status_and_the_core_commands(launch, platform):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)

    assert invoke(devtools, "check_online_status") == ("ok", True)
    # Arguments are ignored.
    assert invoke(devtools, "check_online_status", {"address": "example.org:1"}) == ("ok", True)

    # Reads of the families the shell serves.
    assert invoke(devtools, "window.title") == ("ok", "Quillomar")
    assert invoke(devtools, "window.inner_size") == ("ok", {"width": 1280, "height": 840})
    assert invoke(devtools, "window.is_visible") == ("ok", True)
    assert invoke(devtools, "app.name") == ("ok", "Quillomar")
    assert invoke(devtools, "app.version") == ("ok", "0.1.0")
    assert invoke(devtools, "app.identifier") == ("ok", "io.quillomar.desktop")
    assert invoke(devtools, "webview.list") == ("ok", [{"label": "main", "window_label": "main"}])
    status, size = invoke(devtools, "webview.size")
    assert status == "ok" and size == {"width": 1280, "height": 840}
    assert invoke(devtools, "window.toggle_maximize") == ("ok", None)
    wait_for(lambda: invoke(devtools, "window.is_maximized") == ("ok", True), 10, message="maximized")
    # A family command outside the table, names that differ from the program's command, an
    # unknown name, and a page-object command with an id that the page does not own.
    assert invoke(devtools, "window.set_title", {"title": "x"}) == (
        "error", "Command window.set_title not allowed by ACL")
    assert invoke(devtools, "window.close") == ("error", "Command window.close not allowed by ACL")
    assert invoke(devtools, "Check_online_status") == ("error", "Command Check_online_status not found")
    assert invoke(devtools, "check_online_status ") == ("error", "Command check_online_status  not found")
    assert invoke(devtools, "open_settings") == ("error", "Command open_settings not found")
    assert invoke(devtools, "resources.close", {"rid": 1}) == ("error", "resources.close: resource 1 not found")

    platform.down()
    assert invoke(devtools, "check_online_status") == ("ok", False)


def test_pages_of_the_platform_get_core_commands_only_and_others_nothing(launch, platform):
    platform.up()
    app = launch()
    for url in ["https://other.quillomar.ai/", "https://quillomar.ai/account"]:
        devtools = open_page(app, url)
        assert invoke(devtools, "check_online_status") == (
            "error", "Command check_online_status not allowed by ACL"), url
        assert invoke(devtools, "window.title") == ("ok", "Quillomar"), url
        assert invoke(devtools, "window.set_title", {"title": "x"}) == (
            "error", "Command window.set_title not allowed by ACL"), url
        assert invoke(devtools, "open_settings") == ("error", "Command open_settings not allowed by ACL"), url

    devtools = open_page(app, "https://outside.example/")
    assert invoke(devtools, "window.title") == ("error", "Command window.title not allowed by ACL")
    assert invoke(devtools, "check_online_status") == ("error", "Command check_online_status not allowed by ACL")


def test_bridge_object_is_fixed_keyed_and_absent_from_frames(launch, platform):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)

    # Page scripts can neither replace nor redefine it, nor reach anything but invoke.
    tamper = f"""(() => {{
        try {{ window.__quillomar_bridge__ = {{}}; }} catch (e) {{}}
        try {{ delete window.__quillomar_bridge__; }} catch (e) {{}}
        try {{ Object.defineProperty(window, '__quillomar_bridge__', {{value: {{}}}}); }} catch (e) {{}}
        try {{ {BRIDGE}.invoke = () => 'mine'; }} catch (e) {{}}
        try {{ qt.webChannelTransport.onmessage = () => {{}}; }} catch (e) {{}}
        try {{ qt = {{}}; }} catch (e) {{}}
        return Object.getOwnPropertyNames({BRIDGE}).join(',') + ' ' + typeof {BRIDGE}.invoke;
    }})()"""
    assert devtools.evaluate(tamper, await_promise=False) == ("ok", "invoke function")
    assert invoke(devtools, "window.title") == ("ok", "Quillomar")

    # A frame inside the page has no bridge of its own.
    frame = """new Promise(resolve => {
        const f = document.createElement('iframe');
        f.srcdoc = '<p>frame</p>';
        f.onload = () => resolve(typeof f.contentWindow.__quillomar_bridge__);
        document.body.appendChild(f);
    })"""
    assert devtools.evaluate(frame) == ("ok", "undefined")

    # Calls that bypass the bridge object carry no key or a wrong one: dropped, one line each.
    forged = """(() => {
        const send = (key) => qt.webChannelTransport.send(JSON.stringify({type: 6,
            object: 'quillomar_bridge', method: 'call', args: [key, 'forged:1', 'check_online_status', '{}'],
            id: 9001}));
        send(null);
        send('00000000000000000000000000000000');
        return true;
    })()"""
    assert devtools.evaluate(forged, await_promise=False) == ("ok", True)
    def key_lines():
        lines = [line for line in app.stderr().splitlines() if line.startswith("page bridge:")]
        return lines if len(lines) >= 2 else None
    lines = wait_for(key_lines, 10, message="two lines about the key")
    assert lines == ["page bridge: dropped a call with a missing key from https://app.quillomar.ai",
                     "page bridge: dropped a call with a wrong key from https://app.quillomar.ai"]
    assert not re.search(r"[0-9a-f]{32}", app.stderr())
    # The bridge keeps answering after the forgeries.
    assert invoke(devtools, "check_online_status") == ("ok", True)


# The page of a frame from another origin: it looks for the bridge and the transport, listens on
# the transport if it finds one and tries a call through it, and tells its parent what it saw.
PROBING_FRAME = r"""<script>
const seen = [];
const transport = window.qt && window.qt.webChannelTransport;
if (transport) {
  transport.onmessage = (e) => seen.push(String(e.data).slice(0, 300));
  try {
    transport.send(JSON.stringify({type: 3, id: 0}));
    transport.send(JSON.stringify({type: 6, object: 'quillomar_bridge', method: 'call',
                                   args: ['', 'frame:1', 'window.title', '{}'], id: 1}));
  } catch (e) { seen.push('send failed: ' + e); }
}
let parentBridge;
try { parentBridge = typeof parent.__quillomar_bridge__; } catch (e) { parentBridge = 'blocked'; }
addEventListener('message', (e) => {
  if (e.data !== 'report') return;
  parent.postMessage({bridge: typeof window.__quillomar_bridge__, qt: typeof window.qt, parentBridge, seen}, '*');
});
parent.postMessage('ready', '*');
</script>"""


def test_a_frame_of_another_origin_can_neither_call_nor_overhear_the_bridge(launch, platform):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    # other.quillomar.ai is a platform origin, allowed the core commands as a page of its own.
    frame = "https://other.quillomar.ai/frame?body=" + urllib.parse.quote(PROBING_FRAME)
    # While the frame listens, the live page calls, and gets a handler called.
    report = devtools.evaluate(f"""new Promise((resolve, reject) => {{
        const f = document.createElement('iframe');
        addEventListener('message', async (e) => {{
            if (e.source !== f.contentWindow) return;
            if (e.data !== 'ready') return resolve(e.data);
            try {{
                await {BRIDGE}.invoke('window.title');
                await {BRIDGE}.invoke('check_online_status');
                let called;
                const heard = new Promise(r => called = r);
                await {BRIDGE}.invoke('event.listen', {{event: 'frame-test', handler: called}});
                await {BRIDGE}.invoke('event.emit', {{event: 'frame-test', payload: 'secret'}});
                await heard;
                await new Promise(r => setTimeout(r, 500));
                f.contentWindow.postMessage('report', '*');
            }} catch (error) {{ reject(String(error)); }}
        }});
        f.src = {json.dumps(frame)};
        document.body.appendChild(f);
    }})""")
    assert report == ("ok", {"bridge": "undefined", "qt": "undefined", "parentBridge": "blocked", "seen": []})
    # Nothing reached the shell from the frame either.
    assert not [line for line in app.stderr().splitlines() if line.startswith("page bridge:")]


def test_window_hides_on_close_while_a_call_waits_for_a_silent_platform(launch, platform, desktop):
    platform.up()
    app = launch()
    wid = app.window()
    devtools = open_page(app, LIVE_URL)
    wait_for(lambda: desktop.is_shown(wid), 10, message="window shown")

    platform.silent()
    # The call starts a moment after the evaluation returns: while the application would be
    # blocked, the DevTools server (which runs on its event loop too) would not answer either.
    started = devtools.evaluate(f"""window.__answer = 'pending';
        setTimeout(() => {BRIDGE}.invoke('check_online_status').then(v => window.__answer = v), 300);
        true""", await_promise=False)
    assert started == ("ok", True)
    time.sleep(0.6)  # the probe is under way: a connection attempt to the silent platform takes 1.5 s
    closed_at = time.monotonic()
    desktop.close(wid)
    wait_for(lambda: not desktop.is_viewable(wid), 1.0, interval=0.05, message="the window to hide")
    assert time.monotonic() - closed_at < 1.0
    assert devtools.evaluate("window.__answer", await_promise=False) == ("ok", "pending")
    # The call is still answered, once the connection attempt gives up.
    wait_for(lambda: devtools.evaluate("window.__answer", await_promise=False) == ("ok", False), 15,
             interval=0.2, message="the pending call to resolve false")


def test_a_document_going_back_to_a_local_page_gets_nothing_before_it_is_replaced(launch, platform):
    """While a back navigation from an outside page to a page of the live origin is under way, the
    web engine already names the target as the current history entry; the outside document, still
    shown and still running, is refused until it is replaced, and its calls never count as the
    local page's."""
    platform.up()
    app = launch()
    # A page of the live origin that loads slowly and is never kept in the back-forward cache, so
    # that going back to it takes seconds.
    slow_local = "https://app.quillomar.ai/chat?delay=4"
    devtools = open_page(app, slow_local)
    assert invoke(devtools, "window.title") == ("ok", "Quillomar")
    open_page(app, "https://outside.example/")
    assert invoke(devtools, "window.title") == ("error", "Command window.title not allowed by ACL")

    # The outside document asks over and over, goes back, and reports what it got to the stand-in
    # platform (DevTools holds its requests while the way back is under way, and answers meant for
    # it after the switch would go to the new page).
    started = devtools.evaluate(f"""(() => {{
        let served = [], refused = 0, sinceBack = 0, back = false;
        const ask = (cmd) => {BRIDGE}.invoke(cmd).then(v => served.push(cmd + ' ' + JSON.stringify(v)),
                                                      () => {{ refused++; if (back) sinceBack++; }});
        const report = () => {{
            const text = JSON.stringify({{served, refused, sinceBack}});
            served = []; refused = 0; sinceBack = 0;
            fetch('/__report?text=' + encodeURIComponent(text), {{keepalive: true}});
        }};
        setInterval(() => {{ ask('window.title'); ask('check_online_status'); ask('app.name'); }}, 20);
        setInterval(report, 250);
        // Its last word, when the local page is shown already.
        addEventListener('pagehide', () => {BRIDGE}.invoke('window.toggle_maximize'));
        setTimeout(() => {{ back = true; history.back(); }}, 300);
        return location.href;
    }})()""", await_promise=False)
    assert started == ("ok", "https://outside.example/")
    # The local page is back once the stand-in platform answers, after 4 s.
    wait_for(lambda: devtools.current_url() == slow_local and devtools.evaluate(
        f"document.readyState === 'complete' && typeof {BRIDGE}", await_promise=False) == ("ok", "object"),
        30, interval=0.2, message="the local page back")
    status, reports = devtools.evaluate("fetch('https://outside.example/__reports').then(r => r.json())")
    assert status == "ok", reports
    reports = [json.loads(text) for text in reports]
    assert [entry for report in reports for entry in report["served"]] == []
    assert sum(report["sinceBack"] for report in reports) > 20, "too few calls while the way back was under way"
    # The local page, now shown, is served again; the outside document's last call did nothing.
    assert invoke(devtools, "window.title") == ("ok", "Quillomar")
    time.sleep(1)
    assert invoke(devtools, "window.is_maximized") == ("ok", False)
