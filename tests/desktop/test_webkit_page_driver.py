# SPDX-License-Identifier: MIT
"""The WebKit page driver (webkit_page_driver.py) against the bare GTK 4 + WebKitGTK viewer of the
benchmarks, run as the tests run the program: in a namespace of its own, on the test desktop, with
WebKit's sandbox on. Skipped where the viewer was not built (no WebKitGTK 6.0)."""
import os
import pathlib
import subprocess
import sys

import pytest

import webkit_namespace
from conftest import BINARY, NetNs, Platform, _kill, wait_for
from webkit_page_driver import InspectorError, WebKitInspector

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "bench"))
import process_tree  # noqa: E402 (bench)

VIEWER = pathlib.Path(os.environ.get("QUILLOMAR_BARE_WEBKIT_VIEWER")
                      or pathlib.Path(BINARY).parent / "quillomar_bare_webkit_viewer")
START_URL = "https://app.quillomar.ai/start"
INSPECTOR_PORT = 9250

pytestmark = pytest.mark.skipif(not VIEWER.exists(), reason=f"the bare WebKit viewer was not built ({VIEWER})")


class Viewer:
    def __init__(self, desktop, netns, proc, log):
        self.desktop, self.netns, self.proc, self.log = desktop, netns, proc, log
        self.inspector = WebKitInspector(netns, INSPECTOR_PORT).attach()

    def window(self):
        return wait_for(lambda: next(iter(self.desktop.windows_of(self.proc.pid, "Bare WebKit viewer")), None),
                        60, message="the viewer's window")

    def wait_url(self, expected, timeout=30):
        return wait_for(lambda: self.inspector.current_url() == expected, timeout, interval=0.25,
                        message=f"page address {expected}")


@pytest.fixture(scope="module")
def viewer(desktop, certs, tmp_path_factory):
    """One viewer for the module's tests (each start costs seconds); a test that leaves another page
    takes it back with START_URL."""
    base = tmp_path_factory.mktemp("webkit-viewer")
    netns = NetNs(f"qdwk{os.getpid()}")
    platform = Platform(netns, certs)
    proc = None
    try:
        webkit_namespace.prepare(netns.name, certs / "ca.pem")
        platform.up()
        env = dict(desktop.env, HOME=str(base), WEBKIT_INSPECTOR_HTTP_SERVER=f"127.0.0.1:{INSPECTOR_PORT}")
        log = base / "stderr.txt"
        with open(log, "w") as err:
            proc = netns.popen([str(VIEWER), START_URL], env=env, stdout=subprocess.DEVNULL, stderr=err,
                               cwd=str(base))
        v = Viewer(desktop, netns, proc, log)
        v.wait_url(START_URL)
        yield v
        v.inspector.close()
    finally:
        _kill(proc)
        platform.down()
        netns.delete()


@pytest.fixture
def on_start_page(viewer):
    if viewer.inspector.current_url() != START_URL:
        viewer.inspector.navigate(START_URL)
        viewer.wait_url(START_URL)
    wait_for(lambda: viewer.inspector.evaluate("document.readyState") == ("ok", "complete"), 30,
             message="the start page loaded")
    return viewer


def test_lists_the_view_and_reads_its_page(on_start_page):
    [view] = on_start_page.inspector.targets()
    assert view["url"] == START_URL
    assert view["title"] == "app.quillomar.ai/start"
    assert on_start_page.inspector.evaluate("document.title") == ("ok", "app.quillomar.ai/start")


@pytest.mark.parametrize("expression, await_promise, expected", [
    pytest.param("6 * 7", True, ("ok", 42), id="number"),
    pytest.param("'é' + location.host", True, ("ok", "éapp.quillomar.ai"), id="string"),
    pytest.param("({list: [1, 'two', null], nested: {yes: true}})", True,
                 ("ok", {"list": [1, "two", None], "nested": {"yes": True}}), id="object by value"),
    pytest.param("undefined", True, ("ok", None), id="undefined"),
    pytest.param("new Promise(done => setTimeout(() => done(document.title), 200))", True,
                 ("ok", "app.quillomar.ai/start"), id="promise awaited"),
    pytest.param("Promise.resolve(5)", False, ("ok", {}), id="promise not awaited"),
    pytest.param("(async () => { throw new Error('boom'); })()", True, ("error", "Error: boom"),
                 id="rejected promise"),
    pytest.param("throw 'plain'", True, ("error", "plain"), id="thrown string"),
    pytest.param("null.property", True, ("error", "TypeError: null is not an object (evaluating 'null.property')"),
                 id="engine error"),
    pytest.param("let counter = 1; counter + 1", True, ("ok", 2), id="statements"),
])
def test_evaluate(on_start_page, expression, await_promise, expected):
    assert on_start_page.inspector.evaluate(expression, await_promise=await_promise) == expected


def test_an_unknown_command_raises_the_engines_error(on_start_page):
    with pytest.raises(InspectorError, match="Nothing.doIt"):
        on_start_page.inspector.call("Nothing.doIt", timeout=10)


def test_navigation_to_another_site_is_followed_to_the_new_page(on_start_page):
    inspector = on_start_page.inspector
    before = inspector.page
    inspector.navigate("https://outside.example/next")
    on_start_page.wait_url("https://outside.example/next")
    assert wait_for(lambda: inspector.evaluate("document.readyState === 'complete' && document.title"), 30,
                    message="the other site's page")[1] == "outside.example/next"
    # WebKit gives another site a web process of its own; the session moved with the page.
    assert inspector.page != before


def test_a_failed_load_leaves_the_driver_on_the_error_page(on_start_page):
    """WebKit shows its error text in a blank document (about:blank, not the address asked for, unlike
    the Qt engine's error page); the session goes on with it."""
    inspector = on_start_page.inspector
    inspector.navigate("https://app.quillomar.ai:4431/refused")
    text = wait_for(lambda: inspector.evaluate("document.body && document.body.innerText")[1], 30,
                    message="the error page")
    assert "Could not connect to app.quillomar.ai" in text
    assert inspector.current_url() == "about:blank"


def test_typed_keys_reach_the_page(on_start_page, desktop):
    """Presses are real X input events on the viewer's window; the driver reads what the page got."""
    inspector = on_start_page.inspector
    inspector.evaluate("document.body.innerHTML = '<input id=field>'; document.getElementById('field').focus()")
    wid = on_start_page.window()
    desktop.x("xdotool", "windowactivate", "--sync", str(wid))
    wait_for(lambda: desktop.is_focused(wid), 10, message="the viewer focused")
    # Without --window: xdotool then types through XTEST, as a keyboard does (GTK ignores sent events).
    desktop.x("xdotool", "type", "--delay", "30", "typed here")
    assert wait_for(lambda: inspector.evaluate("document.getElementById('field').value")[1] == "typed here",
                    20, message="the typed text in the field")


def test_the_web_process_runs_in_the_sandbox(viewer):
    """The web process is started through bubblewrap, even for root."""
    names = {}
    for pid in process_tree.tree(viewer.proc.pid)[1:]:
        try:
            names[pid] = pathlib.Path(f"/proc/{pid}/exe").resolve().name
        except OSError:
            pass
    assert "bwrap" in names.values(), names
    web = [pid for pid, name in names.items() if name == "WebKitWebProcess"]
    assert web, names
    # Inside the sandbox the web process is its own pid namespace's, not the host's.
    for pid in web:
        assert os.readlink(f"/proc/{pid}/ns/pid") != os.readlink(f"/proc/{viewer.proc.pid}/ns/pid")


def test_the_rendering_fits_the_software_gl_of_the_test_desktop(viewer):
    first = viewer.log.read_text(errors="replace").splitlines()[0]
    assert first.startswith("bare-webkit-viewer rendering software (GL renderer: ")
    assert first.endswith(" GSK_RENDERER=cairo")
