#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""How fast a live switch of the desktop's colour scheme reaches the page, and what following it costs.

    sudo /usr/bin/python3 bench/color_scheme_switch.py [--build build] [--switches 20]

On a virtual desktop (Xvfb, openbox, trayer) with a settings portal played on its session bus
(tests/desktop/desktop_services.py) and the stand-in platform in a network namespace of its own, starts
the program on the live page, then switches the portal's colour scheme SWITCHES times (dark, light, ...)
and prints, for the time from the portal's SettingChanged to the page's matchMedia change event (seen by
polling the page every 5 ms over DevTools, so up to ~10 ms of it is the polling), the minimum, median
and maximum; and the memory (distinct physical pages of the process tree) and the CPU time of the tree in
a 10 s idle period before the first switch and after the last. The first switch that differs from the
engine's start scheme attaches a hidden developer tools front end to the page (its document only, none
of its code), which is where the memory goes. Prints nproc and the load average before and after.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "desktop"))
from conftest import LIVE_URL, DevTools, NetNs, Platform, _kill, make_certs, make_home, running_desktop, wait_for  # noqa: E402,E501
from process_tree import cpu_seconds_between, cpu_ticks, mib, physical_pages, tree  # noqa: E402
from test_color_scheme import WATCH, Portal  # noqa: E402

PORT = 9291


def idle_figures(pid, seconds=10):
    before = cpu_ticks(tree(pid))
    time.sleep(seconds)
    pids = tree(pid)
    return mib(physical_pages(pids)[0]), cpu_seconds_between(before, cpu_ticks(pids))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(HERE.parent / "build"), help="the CMake build folder")
    parser.add_argument("--switches", type=int, default=20, help="switches of the scheme (default 20)")
    args = parser.parse_args()
    binary = pathlib.Path(args.build).resolve() / "quillomar-desktop"
    print(f"nproc {os.cpu_count()}, load average before: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    base = pathlib.Path(tempfile.mkdtemp(prefix="color-scheme-bench-"))
    netns = NetNs(f"qcs{os.getpid()}")
    portal_proc = app = None
    try:
        certs = make_certs(base, "Quillomar Bench CA")
        platform = Platform(netns, certs)
        platform.up()
        with running_desktop(base) as desktop:
            portal_proc = subprocess.Popen(
                ["/usr/bin/python3", str(HERE.parent / "tests" / "desktop" / "desktop_services.py"), "portal", "2"],
                env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                text=True, start_new_session=True)
            assert portal_proc.stdout.readline().strip() == "ready"
            portal = Portal(portal_proc)
            home = make_home(base, certs)
            env = dict(desktop.env, HOME=str(home), QTWEBENGINE_DISABLE_SANDBOX="1",
                       QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{PORT}", QT_QUICK_BACKEND="software")
            app = netns.popen([str(binary)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            devtools = DevTools(netns, PORT).attach()
            wait_for(lambda: devtools.current_url() == LIVE_URL and devtools.evaluate(
                "document.readyState", await_promise=False) == ("ok", "complete"), 60, message="the live page")
            assert devtools.evaluate(WATCH, await_promise=False) == ("ok", True)
            memory_before, cpu_before = idle_figures(app.pid)
            latencies = []
            for i in range(args.switches):
                changed = portal.set(1 if i % 2 == 0 else 2)
                while devtools.evaluate("window.seen.length", await_promise=False)[1] < i + 2:
                    time.sleep(0.005)
                latencies.append((time.monotonic() - changed) * 1000)
                time.sleep(0.2)
            memory_after, cpu_after = idle_figures(app.pid)
            devtools.close()
        print(f"switch -> page's change event, ms, {len(latencies)} switches: min {min(latencies):.0f}, "
              f"median {statistics.median(latencies):.0f}, max {max(latencies):.0f} "
              f"(first {latencies[0]:.0f}, which attaches the front end)")
        print(f"memory of the tree: {memory_before:.1f} MiB before, {memory_after:.1f} MiB after "
              f"({memory_after / memory_before:.2f}x)")
        print(f"CPU of the tree in 10 s idle: {cpu_before:.2f} s before, {cpu_after:.2f} s after")
        print(f"load average after: {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    finally:
        if app:
            _kill(app)
        if portal_proc:
            _kill(portal_proc)
        netns.delete()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
