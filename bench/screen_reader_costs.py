#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""What a screen reader costs the program: start-up and memory with the session's accessibility bus
saying assistive technology is off and on.

    sudo /usr/bin/python3 bench/screen_reader_costs.py [--build build] [--runs 5]

On a virtual desktop (Xvfb, openbox, trayer) inside a network namespace of its own, with the stand-in
platform of bench/startup_vs_floor.py serving its 200-message chat page, starts the program RUNS times
in each of three settings, after a warm-up run of each:

  no bus   the session has no accessibility bus (the runs before the bus is first started)
  AT off   the bus runs, its org.a11y.Status flags IsEnabled and ScreenReaderEnabled false
  AT on    both flags true, as a screen reader sets them

and prints per setting the medians and ranges of exec -> window mapped, exec -> load event and the
distinct physical pages of the whole process tree after a settle period. Figures depend on the
machine's load: the load average is printed before and after.
"""
import argparse
import os
import pathlib
import shutil
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "desktop"))
from accessibility_bus import set_assistive_technology  # noqa: E402
from conftest import NetNs, make_certs, make_home, running_desktop  # noqa: E402
from startup_vs_floor import ChatPlatform, Contestant, run_once, spread  # noqa: E402
from x_map_watch import MapWatch  # noqa: E402

ROWS = [("exec -> window mapped", "window", "ms", 0), ("exec -> load event", "load", "ms", 0),
        ("physical pages of the tree", "memory", "MiB", 1)]



def measure(contestant, desktop, platform, watch, args, status, warm):
    if status is not None:
        set_assistive_technology(desktop, status)
    run = run_once(contestant, desktop, platform, watch, args, measure_idle=False)
    if not warm:
        contestant.runs.append(run)
        print(f"{contestant.name:8} window {run['window']:6.0f} ms  load {run['load']:6.0f} ms  "
              f"memory {run['memory']:6.1f} MiB", flush=True)


def inside(args):
    build = pathlib.Path(args.build).resolve()
    base = pathlib.Path(tempfile.mkdtemp(prefix="screen-reader-bench-"))
    try:
        certs = make_certs(base, "Quillomar Bench CA")
        with running_desktop(base) as desktop:
            platform = ChatPlatform(certs)
            watch = MapWatch(desktop.env["DISPLAY"])
            try:
                argv = [str(build / "quillomar-desktop")]
                settings = [(Contestant(name, argv, make_home(base, certs)), status)
                            for name, status in (("no bus", None), ("AT off", False), ("AT on", True))]
                load_before = " ".join(f"{x:.2f}" for x in os.getloadavg())
                # Without the bus first: any flag set starts it, and it stays.
                contestant, _ = settings[0]
                for i in range(args.runs + 1):
                    measure(contestant, desktop, platform, watch, args, None, warm=i == 0)
                for i in range(args.runs + 1):
                    for contestant, status in settings[1:]:
                        measure(contestant, desktop, platform, watch, args, status, warm=i == 0)
                load_after = " ".join(f"{x:.2f}" for x in os.getloadavg())
                print(f"\n{args.runs} runs of each after a warm-up; settle {args.settle:g} s")
                print(f"load average before: {load_before}   after: {load_after}   cores: {os.cpu_count()}")
                print(f"\n{'':28}" + "".join(f"{c.name:>26}" for c, _ in settings))
                for title, key, unit, digits in ROWS:
                    print(f"{title:28}" + "".join(f"{spread([r[key] for r in c.runs], unit, digits):>26}"
                                                  for c, _ in settings))
            finally:
                watch.stop()
                platform.stop()
    finally:
        shutil.rmtree(base, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(HERE.parent / "build"), help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each setting (default 5)")
    parser.add_argument("--settle", type=float, default=10, help="seconds after the load event before the "
                        "memory is read (default 10)")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    args.breakdown = False
    if args.inside:
        return inside(args)
    if os.geteuid() != 0:
        sys.exit("run as root: the benchmark makes a network namespace and reads physical page numbers")
    ns = NetNs(f"qdsrc{os.getpid()}")
    try:
        return ns.run([sys.executable, str(pathlib.Path(__file__).resolve()), "--inside", *sys.argv[1:]]).returncode
    finally:
        ns.delete()


if __name__ == "__main__":
    sys.exit(main())
