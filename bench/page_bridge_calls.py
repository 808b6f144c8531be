# SPDX-License-Identifier: MIT
"""Figures for page calls on the real binary, through the desktop test harness (Xvfb desktop, a network
namespace of its own, the stand-in platform). Prints timings; nothing here passes or fails on them.

    sudo QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        bench/page_bridge_calls.py
"""
import json
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "desktop"))
from conftest import certs, desktop, launch, netns, platform, wait_for  # noqa: E402,F401  (fixtures)
from page_input import open_live_page  # noqa: E402

BRIDGE = "window.__quillomar_bridge__"

# Runs `count` calls of cmd one after another in the page; answers the round trips in ms and the last answer.
SEQUENTIAL = """(async (cmd, count) => {
  const times = []; let last;
  for (let i = 0; i < count; i++) {
    const start = performance.now();
    try { last = await %s.invoke(cmd); } catch (e) { last = 'rejected: ' + e; }
    times.push(performance.now() - start);
  }
  return {times, last};
})(%%s, %%d)""" % BRIDGE

# Starts one call of cmd and, while it is pending, times `count` calls of window.title.
DURING = """(async (cmd, count) => {
  const start = performance.now();
  let pendingFor = null;
  const pending = %s.invoke(cmd).then(v => { pendingFor = performance.now() - start; return v; });
  const times = [];
  for (let i = 0; i < count; i++) {
    const t = performance.now();
    await %s.invoke('window.title');
    times.push(performance.now() - t);
  }
  const stillPending = pendingFor === null;
  const answer = await pending;
  return {times, stillPending, answer, total: performance.now() - start};
})(%%s, %%d)""" % (BRIDGE, BRIDGE)

# Starts `count` calls of cmd at once; answers the time until all are answered.
CONCURRENT = """(async (cmd, count) => {
  const start = performance.now();
  const answers = await Promise.all(Array.from({length: count}, () => %s.invoke(cmd)));
  return {total: performance.now() - start, distinct: [...new Set(answers)]};
})(%%s, %%d)""" % BRIDGE


def summary(times):
    times = sorted(times)
    pick = lambda q: times[min(len(times) - 1, int(q * len(times)))]
    return f"median {pick(0.5):7.2f} ms   p95 {pick(0.95):7.2f} ms   max {times[-1]:7.2f} ms   (n={len(times)})"


def run(devtools, template, cmd, count):
    status, value = devtools.evaluate(template % (json.dumps(cmd), count), timeout=300)
    assert status == "ok", value
    return value


def test_page_call_figures(launch, platform):
    _, devtools, _ = open_live_page(launch, platform, loaded=False)
    wait_for(lambda: devtools.evaluate(f"typeof {BRIDGE}", await_promise=False) == ("ok", "object"), 30)

    print()
    r = run(devtools, SEQUENTIAL, "window.title", 500)
    print(f"window.title, one after another:                     {summary(r['times'])}")
    r = run(devtools, SEQUENTIAL, "window.set_title", 500)
    print(f"window.set_title (refused), one after another:       {summary(r['times'])}")
    r = run(devtools, SEQUENTIAL, "check_online_status", 200)
    print(f"check_online_status, platform up:                    {summary(r['times'])}  -> {r['last']}")
    r = run(devtools, CONCURRENT, "check_online_status", 200)
    print(f"check_online_status x200 at once, platform up:       all answered in {r['total']:.1f} ms  -> {r['distinct']}")

    platform.down()
    r = run(devtools, SEQUENTIAL, "check_online_status", 200)
    print(f"check_online_status, platform refusing:              {summary(r['times'])}  -> {r['last']}")

    platform.silent()
    r = run(devtools, DURING, "check_online_status", 100)
    print(f"window.title while check_online_status waits on a silent platform: {summary(r['times'])}")
    print(f"    the pending call: still pending after those calls: {r['stillPending']}, "
          f"answered {r['answer']} after {r['total']:.0f} ms")
    r = run(devtools, CONCURRENT, "check_online_status", 50)
    print(f"check_online_status x50 at once, platform silent:    all answered in {r['total']:.1f} ms  -> {r['distinct']}")
