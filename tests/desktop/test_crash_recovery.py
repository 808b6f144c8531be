# SPDX-License-Identifier: MIT
"""When the page's renderer process dies, the window loads the page again; after three times within
a minute it shows a local "stopped" page whose button tries again."""
import os
import pathlib
import signal

from conftest import LIVE_URL, OFFLINE_URL, wait_for
from page_input import click


def descendants(pid):
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def renderers(app):
    pids = []
    for pid in descendants(app.pid):
        try:
            if b"--type=renderer" in pathlib.Path(f"/proc/{pid}/cmdline").read_bytes():
                pids.append(pid)
        except OSError:
            pass
    return pids


def reattach(app):
    """A DevTools session with the page as it is now (the old one ends with its renderer)."""
    if app._devtools:
        try:
            app._devtools.close()
        except Exception:
            pass
    app._devtools = None
    return app.devtools()


def page_state(app):
    """(address, text of the page) once a renderer answers, else None."""
    try:
        devtools = reattach(app)
        status, value = devtools.evaluate(
            "document.readyState === 'complete' ? [location.href, document.body.innerText] : null",
            await_promise=False, timeout=5)
        return tuple(value) if status == "ok" and value else None
    except Exception:
        return None


def kill_renderer(app):
    before = wait_for(lambda: renderers(app), 30, message="a renderer process")
    for pid in before:
        os.kill(pid, signal.SIGKILL)
    return set(before)


def wait_live_back(app, killed, timeout, url=LIVE_URL):
    wait_for(lambda: set(renderers(app)) - killed, timeout, interval=0.1, message="a new renderer")
    return wait_for(lambda: (state := page_state(app)) and state[0] == url and state, timeout,
                    interval=0.2, message=f"{url} back")


def crash_until_stopped(app, url):
    """Kills the renderer of the page at url until the window gives up on it; the stopped page's state."""
    for _ in range(3):
        wait_live_back(app, kill_renderer(app), 20, url)
    killed = kill_renderer(app)
    wait_for(lambda: set(renderers(app)) - killed, 20, interval=0.1, message="a new renderer")
    return wait_for(lambda: (s := page_state(app)) and "stopped" in s[1] and s, 20, message="the stopped page")


def test_a_killed_renderer_brings_the_live_page_back(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    # How fast it comes back is measured by bench/crash_reload.py; the bound here is generous.
    wait_live_back(app, kill_renderer(app), 60)
    assert app.proc.poll() is None


def test_four_kills_in_a_minute_end_on_the_stopped_page_whose_button_tries_again(launch, platform, desktop, tmp_path):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    for _ in range(3):
        wait_live_back(app, kill_renderer(app), 20)
    killed = kill_renderer(app)
    wait_for(lambda: set(renderers(app)) - killed, 20, interval=0.1, message="a new renderer")
    state = wait_for(lambda: (s := page_state(app)) and "stopped" in s[1] and s, 20, message="the stopped page")
    assert state[0] != LIVE_URL and "Try again" in state[1]
    desktop.screenshot(tmp_path / "page-stopped.png")
    click(app.devtools(), "#try-again")
    app.wait_url(LIVE_URL)
    wait_for(lambda: (s := page_state(app)) and s[0] == LIVE_URL, 20, message="the live page back")
    # Trying again starts the count afresh: the next kill reloads.
    wait_live_back(app, kill_renderer(app), 20)


def test_the_stopped_page_keeps_a_hostile_address_as_text(launch, platform):
    platform.up()
    app = launch()
    app.wait_url(LIVE_URL)
    # A quote in the address (the engine leaves ' unencoded in a path) must not end an attribute of the
    # stopped page, and nothing else in it may become markup.
    hostile = "https://app.quillomar.ai/chat/'data-injected='1'<b>\"data-other=\"2"
    app.devtools().navigate(hostile)
    address = wait_for(lambda: (s := page_state(app)) and s[0].startswith("https://app.quillomar.ai/chat/'") and s[0],
                       30, message="the hostile address loaded")
    crash_until_stopped(app, address)
    status, markup = reattach(app).evaluate(
        "[document.querySelectorAll('[data-injected], [data-other], b').length,"
        " [...document.querySelectorAll('a')].map(a => [...a.attributes].map(x => x.name).sort())]",
        await_promise=False)
    assert status == "ok"
    assert markup == [0, [["autofocus", "href", "id"]]]


def test_try_again_on_the_stopped_offline_page_shows_the_offline_page(launch, platform):
    platform.down()
    app = launch()
    app.wait_url(OFFLINE_URL)
    crash_until_stopped(app, OFFLINE_URL)
    click(app.devtools(), "#try-again")
    wait_for(lambda: (s := page_state(app)) and s[0] == OFFLINE_URL, 30, message="the offline page back")
