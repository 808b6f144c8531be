# SPDX-License-Identifier: MIT
"""A day of messages compressed into minutes, on the real binary beside the bare viewer of
bench/startup_vs_floor.py doing the same page work, through the desktop test harness (its stand-in
platform, recording notification service and DevTools).

    sudo QUILLOMAR_BINARY=$PWD/build/quillomar-desktop QUILLOMAR_BARE_VIEWER=$PWD/build/quillomar_bare_viewer \\
        QUILLOMAR_DAY_SCALE=1 /usr/bin/python3 -m pytest -q -s -p no:cacheprovider bench/day_of_messages.py

QUILLOMAR_DAY_SCALE (default 0.1) scales the page work, which at 1 is: 20,000 messages added to the chat (the page keeps the last 200 in view),
5,000 notifications shown, half of them clicked at the notification service and half closed by the
page, 2,000 title changes with an unread count, 200 downloads of 64 KiB (in the program each one a real
click of the user on a link, as it saves no download that no press stands behind; the viewer's page
starts them itself). At the start (after the
load), in the middle and at the end it prints: the distinct physical pages of the process tree, the
own process's heap (the [heap] mapping and all anonymous memory) and its open descriptors. The
program's goal: its own process grows by at most 2 MiB and 0 descriptors beyond the viewer's growth.
"""
import json
import os
import pathlib
import subprocess
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "desktop"))
import process_tree  # noqa: E402
from conftest import (LIVE_URL, DevTools, _kill, certs, desktop, launch, make_home, netns,  # noqa: E402,F401
                      platform, wait_for)
from page_input import wait_loaded  # noqa: E402
from test_permissions import notification_service  # noqa: E402,F401  (fixture)

FULL_DAY = {"messages": 20000, "notifications": 5000, "titles": 2000, "downloads": 200}
VIEWER = os.environ.get("QUILLOMAR_BARE_VIEWER") or str(HERE.parent / "build" / "quillomar_bare_viewer")

# One part of the day, in the page; answers the ids of nothing (the page keeps no record).
WORK = """(async (part) => {
  const pause = () => new Promise(done => setTimeout(done, 0));
  let list = document.getElementById('day');
  if (!list) { list = document.createElement('div'); list.id = 'day'; document.body.append(list); }
  window.__day = window.__day || {messages: 0, unread: 0};
  const day = window.__day;
  for (let i = 0; i < part.messages; i++) {
    const message = document.createElement('p');
    message.textContent = 'message ' + (++day.messages) + ' ' + 'x'.repeat(80);
    list.append(message);
    while (list.childElementCount > 200) list.firstElementChild.remove();
    if (i % 100 === 99) await pause();
  }
  for (let i = 0; i < part.titles; i++) {
    day.unread = (day.unread + 1) % 50;
    document.title = (day.unread ? '(' + day.unread + ') ' : '') + 'Quillomar';
    if (i % 50 === 49) await pause();
  }
  for (let i = 0; i < part.notifications; i++) {
    const n = new Notification('message ' + i, {body: 'from someone', tag: 't' + (i % 2)});
    if (i % 2 === 1) setTimeout(() => n.close(), 50);
    if (i % 20 === 19) await pause();
  }
  for (let i = 0; i < part.downloads; i++) {
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([new Uint8Array(65536)]));
    a.download = 'day-' + i + '.bin';
    document.body.append(a); a.click(); a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 5000);
    await new Promise(done => setTimeout(done, 20));
  }
  return day.messages;
})(PART)"""


def own_figures(pid):
    """(anonymous KiB, [heap] KiB, open descriptors) of one process."""
    anon = heap = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("RssAnon:"):
                anon = int(line.split()[1])
    with open(f"/proc/{pid}/smaps") as smaps:
        in_heap = False
        for line in smaps:
            head = line.split()
            if head and "-" in head[0] and not head[0].endswith(":"):
                in_heap = line.rstrip().endswith("[heap]")
            elif in_heap and head[0] == "Rss:":
                heap += int(head[1])
    return anon, heap, len(os.listdir(f"/proc/{pid}/fd"))


def figures(pid):
    pages, _ = process_tree.physical_pages(process_tree.tree(pid))
    anon, heap, fds = own_figures(pid)
    return {"tree": process_tree.mib(pages), "anon": anon / 1024, "heap": heap / 1024, "fds": fds}


def line(name, when, f):
    return (f"{name:18} {when:6}  tree {f['tree']:7.1f} MiB   own anon {f['anon']:6.1f} MiB   "
            f"heap {f['heap']:6.1f} MiB   descriptors {f['fds']:4d}")


# A link over the whole page that saves 64 KiB as NAME and goes once it is clicked.
DOWNLOAD_LINK = """(() => { const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([new Uint8Array(65536)])); a.download = NAME;
  a.style.cssText = 'position:fixed;inset:0;display:block;z-index:2147483647';
  a.addEventListener('click', () => setTimeout(() => { a.remove(); URL.revokeObjectURL(a.href); }, 5000));
  document.body.append(a); return true; })()"""


def run_day(name, pid, devtools, service, scale, settle, click=None):
    """click: the user's real click in the window, for a program that saves only the downloads the
    user clicks for; without it the page's script starts them."""
    part = {k: max(1, int(v * scale / 2)) for k, v in FULL_DAY.items()}
    time.sleep(settle)
    seen = {"start": figures(pid)}
    print(line(name, "start", seen["start"]), flush=True)
    clicked = 0
    for half in ("middle", "end"):
        script_part = dict(part, downloads=0) if click else part
        status, value = devtools.evaluate(WORK.replace("PART", json.dumps(script_part)), timeout=1800)
        assert status == "ok", value
        for i in range(part["downloads"] if click else 0):
            devtools.evaluate(DOWNLOAD_LINK.replace("NAME", json.dumps(f"day-{half}-{i}.bin")), await_promise=False)
            click()
            time.sleep(0.02)
        if service is not None:
            # The user clicks every other notice the service was asked to show.
            shown = [c["id"] for c in service.calls("Notify") if c["summary"].startswith("message ")]
            for nid in shown[clicked::2][: part["notifications"] // 2]:
                service.invoke(nid)
            clicked = len(shown)
        time.sleep(settle)
        seen[half] = figures(pid)
        print(line(name, half, seen[half]), flush=True)
    return seen


def start_viewer(netns, desktop, home, port):
    env = dict(desktop.env, HOME=str(home), QTWEBENGINE_DISABLE_SANDBOX="1", QT_QUICK_BACKEND="software",
               QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{port}")
    return netns.popen([VIEWER, LIVE_URL], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       cwd=str(home))


def test_a_day_of_messages(launch, platform, notification_service, netns, desktop, certs, tmp_path):
    scale = float(os.environ.get("QUILLOMAR_DAY_SCALE", "0.1"))
    settle = 5
    platform.up()
    print(f"\nscale {scale}: " + ", ".join(f"{int(v * scale)} {k}" for k, v in FULL_DAY.items()))

    app = launch()
    app.wait_url(LIVE_URL)
    devtools = app.devtools()
    wait_loaded(devtools)
    devtools.evaluate("Notification.requestPermission()", timeout=60)
    wid = app.window()

    def click():
        desktop.x("xdotool", "mousemove", "--window", str(wid), "200", "200", "click", "1")
    mine = run_day("quillomar-desktop", app.pid, devtools, notification_service, scale, settle, click)
    app.stop()

    viewer = start_viewer(netns, desktop, make_home(tmp_path, certs), 9299)
    try:
        viewer_devtools = DevTools(netns, 9299).attach(timeout=120)
        wait_loaded(viewer_devtools, 120)
        floor = run_day("bare viewer", viewer.pid, viewer_devtools, None, scale, settle)
        viewer_devtools.close()
    finally:
        _kill(viewer)

    def growth(seen, key):
        return seen["end"][key] - seen["start"][key]

    print()
    for key, unit in (("tree", "MiB"), ("anon", "MiB"), ("heap", "MiB"), ("fds", "")):
        print(f"growth start->end {key:5}: program {growth(mine, key):+8.1f} {unit:3}  viewer {growth(floor, key):+8.1f} "
              f"{unit:3}  program beyond viewer {growth(mine, key) - growth(floor, key):+8.1f} {unit}")
