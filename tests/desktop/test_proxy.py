# SPDX-License-Identifier: MIT
"""Behind a mandatory proxy: the platform's name leads nowhere (nothing listens where it resolves)
and a CONNECT proxy on loopback is the only way to the platform. The reachability probe goes the
way the web view goes: with https_proxy set it asks the proxy for a tunnel and the live page is
shown; without it, the offline page."""
import pathlib
import subprocess
import sys
import threading
import time

import pytest

from conftest import HERE, LIVE_URL, OFFLINE_URL, _kill, wait_for
from page_input import wait_loaded

PROXY = "127.0.0.1:3128"


class Proxy:
    def __init__(self, netns, upstream):
        self.proc = netns.popen([sys.executable, "-u", str(HERE / "connect_proxy.py"), PROXY, upstream],
                                stdout=subprocess.PIPE, text=True)
        assert self.proc.stdout.readline().strip() == "ready"
        self.requests = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("request "):
                self.requests.append(line.split(" ", 1)[1].strip())

    def stop(self):
        self.proc.kill()
        self.proc.wait()


@pytest.fixture
def proxy(netns, platform):
    # The platform answers on 127.0.0.2 only; its names resolve to 127.0.0.1, where nothing listens.
    platform.up(host="127.0.0.2")
    p = Proxy(netns, "127.0.0.2:443")
    try:
        yield p
    finally:
        p.stop()


@pytest.mark.parametrize("variable", ["https_proxy", "HTTPS_PROXY", "all_proxy", None])
def test_the_probe_goes_through_the_proxy_of_the_environment(launch, proxy, variable):
    app = launch(extra_env={variable: f"http://{PROXY}", "no_proxy": "localhost,127.0.0.1"} if variable else {})
    if variable is None:
        app.wait_url(OFFLINE_URL)
        assert proxy.requests == []
        return
    app.wait_url(LIVE_URL)
    wait_loaded(app.devtools())
    assert app.devtools().evaluate("location.href", await_promise=False) == ("ok", LIVE_URL)
    wait_for(lambda: "CONNECT app.quillomar.ai:443 HTTP/1.1" in proxy.requests, 10, message="a CONNECT at the proxy")


def test_the_desktops_proxy_from_the_portal_serves_both(launch, desktop, proxy):
    """GNOME's settings reach neither the engine nor the probe by themselves: the portal answers."""
    portal = subprocess.Popen([sys.executable, "-u", str(HERE / "proxy_portal.py"), f"http://{PROXY}"],
                              env=desktop.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        assert portal.stdout.readline().strip() == "ready"
        app = launch(extra_env={"XDG_CURRENT_DESKTOP": "GNOME"})
        app.wait_url(LIVE_URL)
        wait_loaded(app.devtools())
        assert portal.stdout.readline().strip() == f"lookup {LIVE_URL}"
        wait_for(lambda: "CONNECT app.quillomar.ai:443 HTTP/1.1" in proxy.requests, 10,
                 message="a CONNECT at the proxy")
    finally:
        _kill(portal)


def test_a_late_answer_of_the_desktops_proxy_resolver_is_dropped(launch, desktop, platform, proxy):
    """A portal that takes 3 s to answer holds neither the window nor the engine's start: the engine
    starts without the answer, which is not taken afterwards."""
    platform.up()  # the platform answers directly too
    portal = subprocess.Popen([sys.executable, "-u", str(HERE / "proxy_portal.py"), f"http://{PROXY}", "3"],
                              env=desktop.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        assert portal.stdout.readline().strip() == "ready"
        app = launch(extra_env={"XDG_CURRENT_DESKTOP": "GNOME"})
        assert portal.stdout.readline().strip() == f"lookup {LIVE_URL}"
        app.wait_url(LIVE_URL)
        wait_loaded(app.devtools())
        time.sleep(4)
        app.devtools().evaluate("fetch('https://other.quillomar.ai/', {mode: 'no-cors'}).then(() => 1, () => 0)")
        assert proxy.requests == []
    finally:
        _kill(portal)


# The desktop's answer for the live address serves the platform's hosts only, and no_proxy still
# sends the names it lists direct: (host the page fetches, no_proxy, whether it goes through the proxy).
PER_HOST = [("other.quillomar.ai", "", True), ("outside.example", "", False),
            ("other.quillomar.ai", "other.quillomar.ai", False)]


@pytest.mark.parametrize("host, no_proxy, proxied", PER_HOST, ids=["platform_host", "other_host", "no_proxy_host"])
def test_the_desktops_proxy_answer_serves_only_the_platforms_hosts(launch, desktop, proxy, host, no_proxy, proxied):
    portal = subprocess.Popen([sys.executable, "-u", str(HERE / "proxy_portal.py"), f"http://{PROXY}"],
                              env=desktop.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
    try:
        assert portal.stdout.readline().strip() == "ready"
        app = launch(extra_env={"XDG_CURRENT_DESKTOP": "GNOME", "no_proxy": no_proxy})
        app.wait_url(LIVE_URL)
        devtools = app.devtools()
        wait_loaded(devtools)
        devtools.evaluate(f"fetch('https://{host}/', {{mode: 'no-cors'}}).then(() => 1, () => 0)")
        tunnel = f"CONNECT {host}:443 HTTP/1.1"
        if proxied:
            wait_for(lambda: tunnel in proxy.requests, 10, message=f"a CONNECT to {host} at the proxy")
        else:
            time.sleep(1)
            assert tunnel not in proxy.requests
        assert "CONNECT app.quillomar.ai:443 HTTP/1.1" in proxy.requests
    finally:
        _kill(portal)


# The platform's names go through the proxy, everything else directly.
PAC_SCRIPT = f"""function FindProxyForURL(url, host) {{
  if (dnsDomainIs(host, ".quillomar.ai") || shExpMatch(host, "quillomar.ai")) return "PROXY {PROXY}";
  return "DIRECT";
}}"""


@pytest.fixture
def pac_server(netns):
    proc = netns.popen([sys.executable, "-u", str(HERE / "pac_server.py"), "127.0.0.1:8079", PAC_SCRIPT],
                       stdout=subprocess.PIPE, text=True)
    try:
        assert proc.stdout.readline().strip() == "ready"
        yield "http://127.0.0.1:8079/proxy.pac"
    finally:
        _kill(proc)


def test_a_proxy_auto_configuration_serves_both(launch, proxy, pac_server):
    app = launch(extra_env={"auto_proxy": pac_server})
    app.wait_url(LIVE_URL)
    wait_loaded(app.devtools())
    assert app.devtools().evaluate("location.href", await_promise=False) == ("ok", LIVE_URL)
    wait_for(lambda: "CONNECT app.quillomar.ai:443 HTTP/1.1" in proxy.requests, 10, message="a CONNECT at the proxy")


def program_processes(app):
    """The command lines of the program's process and every process under it."""
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            children.setdefault(int(stat.read_text().rsplit(")", 1)[1].split()[1]), []).append(int(stat.parent.name))
        except (OSError, IndexError, ValueError):
            continue
    found, todo = [], [app.pid]
    while todo:
        pid = todo.pop()
        try:
            found.append(pathlib.Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace"))
        except OSError:
            pass
        todo.extend(children.get(pid, []))
    return found


# The script's address as the settings give it: the script itself, or an address that redirects
# to it (which the engine follows).
@pytest.mark.parametrize("path", ["/proxy.pac", "/redirect/wpad.dat"], ids=["direct_address", "redirecting_address"])
def test_behind_a_proxy_auto_configuration_the_engine_answers_for_the_platform(launch, netns, platform, path):
    """Offline through several monitor cycles, then the platform comes back behind the proxy: the live
    page follows. The program runs no script of its own and does not fetch it again at every probe."""
    proc = netns.popen([sys.executable, "-u", str(HERE / "pac_server.py"), "127.0.0.1:8079", PAC_SCRIPT],
                       stdout=subprocess.PIPE, text=True)
    fetches = []
    proxy = None
    try:
        assert proc.stdout.readline().strip() == "ready"
        threading.Thread(target=lambda: [fetches.append(line) for line in proc.stdout], daemon=True).start()
        app = launch(extra_env={"auto_proxy": f"http://127.0.0.1:8079{path}"})
        app.wait_url(OFFLINE_URL)
        # Three monitor cycles of 5 s while the proxy is missing.
        time.sleep(16)
        assert not any("pactester" in line for line in program_processes(app))
        assert len([f for f in fetches if "/proxy.pac" in f]) <= 2, fetches
        platform.up(host="127.0.0.2")
        proxy = Proxy(netns, "127.0.0.2:443")
        app.wait_url(LIVE_URL, timeout=30)
        wait_loaded(app.devtools())
        assert app.devtools().evaluate("location.href", await_promise=False) == ("ok", LIVE_URL)
        wait_for(lambda: "CONNECT app.quillomar.ai:443 HTTP/1.1" in proxy.requests, 10,
                 message="a CONNECT at the proxy")
    finally:
        if proxy:
            proxy.stop()
        _kill(proc)


def test_a_platform_listed_in_no_proxy_is_probed_directly(launch, proxy):
    app = launch(extra_env={"https_proxy": f"http://{PROXY}", "no_proxy": "quillomar.ai"})
    app.wait_url(OFFLINE_URL)
