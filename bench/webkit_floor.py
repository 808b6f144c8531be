#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The two engines' floors side by side: the bare Qt WebEngine view (bench/bare_viewer.cpp) and the bare
GTK 4 + WebKitGTK 6.0 view (bench/bare_webkit_viewer.cpp) loading the same page.

    sudo /usr/bin/python3 bench/webkit_floor.py [--build build] [--runs 5] [--settle 10]

On a virtual desktop (Xvfb, openbox, trayer) inside a network namespace of its own, where the stand-in
platform (bench/chat_platform.py) serves the 200-message chat page over HTTPS with a throw-away CA,
starts the two viewers alternately, RUNS times each, in the two series of bench/startup_vs_floor.py
(everyday: one home per viewer, kept, after a warm-up run; first start: a fresh home every run), measured
the same way (its run_once): exec -> window mapped, exec -> load event, distinct physical pages of the
process tree after the settle period. Prints medians, ranges and the WebKit/Qt ratios, with the number of
processors and the load average, and the rendering the WebKit viewer chose.

With --webkit-also RENDERER a third contestant runs: the WebKit viewer with GSK_RENDERER=RENDERER set,
which keeps the toolkit's and the engine's defaults (no cairo choice, accelerated compositing as
WebKit has it), to measure the other way on the same machine; e.g. "gl", GTK 4.8's default on X11,
"ngl" on newer GTK.

WebKit's sandbox is on (bubblewrap, even for root); Qt WebEngine's is off, as Chromium's sandbox does not
run as root. WebKitGTK trusts the CA through the namespace's own /etc/ssl (tests/desktop/webkit_namespace.py).
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "desktop"))
import webkit_namespace  # noqa: E402 (tests/desktop)
from conftest import NetNs, make_certs, make_home, running_desktop  # noqa: E402 (tests/desktop)
from startup_vs_floor import LIVE_URL, ChatPlatform, Contestant, run_once, spread  # noqa: E402
from x_map_watch import MapWatch  # noqa: E402 (tests/desktop)

ROWS = [("exec -> window mapped", "window", "ms", 0), ("exec -> page request", "request", "ms", 0),
        ("exec -> load event", "load", "ms", 0), ("physical pages of the tree", "memory", "MiB", 1)]


def report(series, qt, webkit, args, load_before, load_after):
    print(f"\n=== {series}: {args.runs} runs of each, alternating; settle {args.settle:g} s")
    print(f"nproc {os.cpu_count()}   load average before: {load_before}   after: {load_after}")
    for other in webkit:
        print(f"\n{'':28}{'bare Qt WebEngine':>26}{other.name:>26}{'ratio':>11}")
        for title, key, unit, digits in ROWS:
            floor = [r[key] for r in qt.runs if key in r]
            mine = [r[key] for r in other.runs if key in r]
            if not mine or not floor:
                continue
            ratio = statistics.median(mine) / statistics.median(floor) if statistics.median(floor) else float("nan")
            print(f"{title:28}{spread(floor, unit, digits):>26}{spread(mine, unit, digits):>26}{ratio:>10.2f}x")
    everyone = (qt, *webkit)
    print("load events per start: " + ", ".join(f"{c.name} {[r['loads'] for r in c.runs]}" for c in everyone))
    print("\nper run (window ms, load ms, memory MiB):")
    for c in everyone:
        for r in c.runs:
            print(f"  {c.name:22} {r['window']:7.0f} {r['load']:7.0f} {r['memory']:8.1f}")


def rendering_lines(homes):
    """The WebKit viewer's own line about its rendering choice, once per distinct text."""
    seen = []
    for home in homes:
        log = home / "stderr.txt"
        for line in log.read_text(errors="replace").splitlines() if log.exists() else ():
            if line.startswith("bare-webkit-viewer rendering ") and line not in seen:
                seen.append(line)
    return seen


def private_x_sockets():
    """A folder of X sockets of this mount namespace's own (`ip netns exec` gives the benchmark one, whose
    mounts do not reach the machine's). WebKit's sandboxed web process has no network namespace of ours,
    so it reaches the display through /tmp/.X11-unix/XN, not the abstract socket: on a shared machine
    another X server that takes the same number replaces that file, and the web process then fails to
    start ("cannot open display")."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "quillomar-x-sockets", "/tmp/.X11-unix"], check=True)


def inside(args):
    build = pathlib.Path(args.build).resolve()
    base = pathlib.Path(args.base)
    certs = base / "certs"
    private_x_sockets()
    with running_desktop(base) as desktop:
        platform = ChatPlatform(certs)
        watch = MapWatch(desktop.env["DISPLAY"])
        webkit_homes = []

        def qt_home():
            return make_home(base, certs)

        def webkit_home():
            webkit_homes.append(make_home(base, certs))
            return webkit_homes[-1]
        try:
            print(f"warm-up: {args.warmup} run(s) of each, not counted", flush=True)
            results = []
            for series, fresh in (("everyday", False), ("first start", True)):
                qt = Contestant("bare Qt", [str(build / "quillomar_bare_viewer"), LIVE_URL], qt_home, fresh)
                webkit_argv = [str(build / "quillomar_bare_webkit_viewer"), LIVE_URL]
                webkit = [Contestant("bare WebKitGTK", webkit_argv, webkit_home, fresh)]
                if args.webkit_also:
                    webkit.append(Contestant(f"WebKitGTK GSK={args.webkit_also}", webkit_argv, webkit_home, fresh,
                                             {"GSK_RENDERER": args.webkit_also}))
                load_before = " ".join(f"{x:.2f}" for x in os.getloadavg())
                for _ in range(args.warmup if not fresh else 0):
                    for c in (qt, *webkit):
                        run_once(c, desktop, platform, watch, args, measure_idle=False)
                for i in range(args.runs):
                    for c in (qt, *webkit):
                        c.runs.append(run_once(c, desktop, platform, watch, args, measure_idle=False))
                        r = c.runs[-1]
                        print(f"{series} run {i + 1} {c.name:22} window {r['window']:6.0f} ms  "
                              f"load {r['load']:6.0f} ms  memory {r['memory']:6.1f} MiB", flush=True)
                load_after = " ".join(f"{x:.2f}" for x in os.getloadavg())
                results.append((series, qt, webkit, load_before, load_after))
            for line in rendering_lines(webkit_homes):
                print(f"\nthe WebKit viewer chose: {line}")
            for result in results:
                series, qt, webkit, load_before, load_after = result
                report(series, qt, webkit, args, load_before, load_after)
        finally:
            watch.stop()
            platform.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(HERE.parent / "build"), help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="warm-up runs of each (default 1)")
    parser.add_argument("--settle", type=float, default=10, help="seconds after the load event before the "
                        "memory is read (default 10)")
    parser.add_argument("--webkit-also", metavar="RENDERER", help="also run the WebKit viewer with "
                        "GSK_RENDERER=RENDERER and the engine's defaults")
    parser.add_argument("--no-build", action="store_true", help="use the binaries as they are")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--base", help=argparse.SUPPRESS)
    args = parser.parse_args()
    # What startup_vs_floor's run_once reads besides: no idle windows, no breakdown.
    args.idle, args.breakdown = 0, False
    if args.inside:
        return inside(args)
    if os.geteuid() != 0:
        sys.exit("run as root: the benchmark makes a network namespace and reads physical page numbers")
    if not args.no_build:
        subprocess.run(["cmake", "--build", args.build, "-j2", "--target", "quillomar_bare_viewer",
                        "quillomar_bare_webkit_viewer"], check=True)
    base = pathlib.Path(tempfile.mkdtemp(prefix="webkit-floor-"))
    ns = NetNs(f"qdwkf{os.getpid()}")
    try:
        # The CA exists before the namespace's programs start: its /etc/ssl is mounted as they start.
        certs = base / "certs"
        certs.mkdir()
        make_certs(certs, "Quillomar Bench CA")
        webkit_namespace.prepare(ns.name, certs / "ca.pem")
        forwarded = [a for a in sys.argv[1:] if a != "--no-build"]
        return ns.run([sys.executable, str(pathlib.Path(__file__).resolve()), "--inside", "--no-build",
                       "--base", str(base), *forwarded]).returncode
    finally:
        ns.delete()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
