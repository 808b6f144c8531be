#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The program beside its floor: a bare Qt web view (bench/bare_viewer.cpp) that loads the same page.

    sudo /usr/bin/python3 bench/startup_vs_floor.py [--build build] [--runs 5] [--idle 30]

Builds the program and the viewer, then, on a virtual desktop (Xvfb, openbox, trayer) inside a network
namespace of its own where a stand-in platform (bench/chat_platform.py) serves a 200-message chat page
over HTTPS with a throw-away CA, starts the two alternately in two series, RUNS times each:

  everyday     one home per contestant, kept across its runs (after a warm-up run of each)
  first start  a fresh home for every run: the program writes its login files, autostart entry and
               state, the viewer makes its profile, on each

Both load the live address (through the same redirect of the same server). Per run:

  window   exec -> the main window mapped on the screen (its window-manager frame mapped)
  request  exec -> the page's request reaching the server (the live address, after its redirect)
  load     exec -> the page's load event (the page's beacon reaching the server)
  memory   distinct physical pages of the whole process tree after a settle period (/proc/PID/pagemap)
  CPU      CPU seconds of the tree from exec to the load event, and to the end of the settle period
  threads  the tree's threads after the settle period
  shown    CPU seconds of the tree over IDLE seconds with the window shown
  hidden   the same with the window hidden: the program's closed to the tray, the viewer's minimised

and prints, for each series, medians, ranges and the program/viewer ratios, with the program's start-up trace
(QUILLOMAR_STARTUP_TRACE) step by step, and the viewer's (it traces its own few steps). Figures depend on
the machine's load: the load average is printed before and after.

With --cpus LIST (e.g. 0,1) both run on those CPUs alone and see only them: the benchmark runs in a mount
namespace whose /sys/devices/system/cpu holds just those CPUs (the web engine, like the C library's
sysconf, counts processors there, not in the affinity mask that taskset or a cpuset sets) and under that
affinity. It prints what the contestants saw: sysconf's counts, the affinity mask, and the engine's
per-core threads. QT_QUICK_BACKEND=software is a property of this display-less machine and is
set for both.
"""
import argparse
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import Xlib.error

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "tests" / "desktop"))
import process_tree  # noqa: E402
from conftest import NetNs, _kill, make_certs, make_home, running_desktop, wait_for  # noqa: E402
from x_map_watch import MapWatch  # noqa: E402 (tests/desktop)

LIVE_URL = "https://app.quillomar.ai/chat"
TRACE = "quillomar-startup "


class ChatPlatform:
    """bench/chat_platform.py on 127.0.0.1:443; .beacons and .requests hold the monotonic times of
    load events and of requests of the page."""

    def __init__(self, certs):
        self.beacons = []
        self.requests = []
        self.proc = subprocess.Popen(
            [sys.executable, str(HERE / "chat_platform.py"), "--cert", str(certs / "server.pem"),
             "--key", str(certs / "server.key")], stdout=subprocess.PIPE, text=True, start_new_session=True)
        assert self.proc.stdout.readline().strip() == "ready", "the stand-in platform did not start"
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("loaded "):
                self.beacons.append(float(line.split()[1]))
            elif line.startswith("page "):
                self.requests.append(float(line.split()[1]))

    def stop(self):
        _kill(self.proc)


class Contestant:
    """A program to start; new_home() gives the HOME of each run: the same one every time, or,
    with fresh homes, a new one."""

    def __init__(self, name, argv, make_home, fresh_homes, extra_env=None):
        self.name, self.argv, self.extra_env = name, argv, extra_env or {}
        self._make_home, self._fresh = make_home, fresh_homes
        self._home = None if fresh_homes else make_home()
        self.runs = []

    def new_home(self):
        return self._make_home() if self._fresh else self._home


def run_once(contestant, desktop, platform, watch, args, measure_idle):
    home = contestant.new_home()
    env = dict(desktop.env)
    env.update({"HOME": str(home), "QTWEBENGINE_DISABLE_SANDBOX": "1",
                "QT_QUICK_BACKEND": "software"}, **contestant.extra_env)
    log = home / "stderr.txt"
    beacons_before = len(platform.beacons)
    requests_before = len(platform.requests)
    events_before = watch.mark()
    with open(log, "w") as err:
        exec_at = time.monotonic()
        proc = subprocess.Popen(contestant.argv, env=env, stdout=subprocess.DEVNULL, stderr=err,
                                cwd=str(home), start_new_session=True)
    try:
        def main_window():
            found = desktop.windows_of(proc.pid)
            return found[0] if found and desktop.is_shown(found[0]) else None
        for attempt in range(3):
            wid = wait_for(main_window, 120, interval=0.02, message=f"the window of {contestant.name}")
            seen_at = time.monotonic()
            try:
                mapped_at = watch.mapped_at(wid, events_before)
                break
            except Xlib.error.BadWindow:  # a short-lived window was taken for the main one: look again
                if attempt == 2:
                    raise
        if mapped_at is None:  # the notification went missing: fall back to when the window was seen shown
            print(f"  ({contestant.name}: no map notification seen; using the time the window was seen shown)")
            mapped_at = seen_at
        wait_for(lambda: len(platform.beacons) > beacons_before, 120, message=f"the load of {contestant.name}")
        loaded_cpu = tree_cpu(proc.pid)
        run = {"window": (mapped_at - exec_at) * 1e3, "load": (platform.beacons[beacons_before] - exec_at) * 1e3,
               "cpu_load": loaded_cpu}
        if len(platform.requests) > requests_before:
            run["request"] = (platform.requests[requests_before] - exec_at) * 1e3
        time.sleep(args.settle)
        run["cpu_settled"] = tree_cpu(proc.pid)
        run["threads"] = process_tree.threads_by_name(process_tree.tree(proc.pid))
        pages, swapped = process_tree.physical_pages(process_tree.tree(proc.pid))
        run["memory"] = process_tree.mib(pages)
        if args.breakdown:
            run["by_mapping"] = process_tree.pages_by_mapping(process_tree.tree(proc.pid))
        run["swapped"] = process_tree.mib(swapped)
        if measure_idle:
            run["shown"] = idle_cpu(proc.pid, args.idle)
            if contestant.name == "quillomar-desktop":
                desktop.close(wid)  # hides it into the tray
            else:
                desktop.minimize(wid)  # a close would end it
            wait_for(lambda: not desktop.is_shown(wid), 20, message="the window to hide")
            time.sleep(2)
            run["hidden"] = idle_cpu(proc.pid, args.idle)
        run["loads"] = len(platform.beacons) - beacons_before
        run["requests"] = len(platform.requests) - requests_before
        run["trace"] = read_trace(log, exec_at)
        return run
    finally:
        _kill(proc)
        # The engine's helper processes share the process group and end with it.
        time.sleep(0.5)


def tree_cpu(pid):
    """CPU seconds the living tree of pid has used since its start."""
    return process_tree.cpu_seconds_between({}, process_tree.cpu_ticks(process_tree.tree(pid)))


def idle_cpu(pid, seconds):
    before = process_tree.cpu_ticks(process_tree.tree(pid))
    time.sleep(seconds)
    return process_tree.cpu_seconds_between(before, process_tree.cpu_ticks(process_tree.tree(pid)))


def read_trace(log, exec_at):
    """[(step, ms since exec_at)] from the start-up trace lines in the log; the exec line is the
    kernel's coarse record, so it is left out in favour of the benchmark's own exec time."""
    steps = []
    for line in log.read_text(errors="replace").splitlines():
        if line.startswith(TRACE):
            _, mono, _, step = line.split(None, 3)
            if step != "exec":
                steps.append((step, (float(mono) - exec_at) * 1e3))
    return steps


def spread(values, unit, digits=0):
    values = sorted(values)
    return f"{statistics.median(values):.{digits}f} {unit} ({values[0]:.{digits}f}-{values[-1]:.{digits}f})"


def report(series, program, viewer, args, load_before, load_after):
    print(f"\n=== {series}: {args.runs} runs of each, alternating; "
          f"settle {args.settle:g} s, idle windows {args.idle:g} s")
    print(f"load average before: {load_before}   after: {load_after}   cores: {os.cpu_count()} "
          f"(sysconf configured {os.sysconf('SC_NPROCESSORS_CONF')}, online {os.sysconf('SC_NPROCESSORS_ONLN')}, "
          f"affinity {len(os.sched_getaffinity(0))})")
    rows = [("exec -> window mapped", "window", "ms", 0), ("exec -> page request", "request", "ms", 0),
            ("exec -> load event", "load", "ms", 0),
            ("physical pages of the tree", "memory", "MiB", 1),
            ("CPU exec -> load event", "cpu_load", "s", 2), ("CPU exec -> settled", "cpu_settled", "s", 2),
            ("threads of the tree", "thread_count", "", 0), ("CPU while shown", "shown", "s", 2),
            ("CPU while hidden", "hidden", "s", 2)]
    print(f"\n{'':28}{'quillomar-desktop':>26}{'bare viewer':>26}{'ratio':>9}")
    for title, key, unit, digits in rows:
        mine = [r[key] for r in program.runs if key in r]
        floor = [r[key] for r in viewer.runs if key in r]
        if not mine or not floor:
            continue
        ratio = statistics.median(mine) / statistics.median(floor) if statistics.median(floor) else float("nan")
        print(f"{title:28}{spread(mine, unit, digits):>26}{spread(floor, unit, digits):>26}{ratio:>8.2f}x")
    if any("hidden" in r for r in program.runs):
        hidden = statistics.median(r["hidden"] for r in program.runs)
        shown = statistics.median(r["shown"] for r in viewer.runs)
        print(f"\nhidden program / shown viewer, CPU over {args.idle:g} s: {hidden:.2f} s / {shown:.2f} s"
              f"  (the viewer's 'hidden' is minimised)")
    print("load events per start: " + ", ".join(f"{c.name} {[r['loads'] for r in c.runs]}" for c in (program, viewer)))
    print("page requests per start: " + ", ".join(f"{c.name} {[r['requests'] for r in c.runs]}"
                                                  for c in (program, viewer)))
    print("swapped out (MiB): " + ", ".join(f"{c.name} {max(r['swapped'] for r in c.runs):.1f}" for c in (program, viewer)))

    print("\nper run (window ms, load ms, memory MiB, CPU shown s, CPU hidden s):")
    for c in (program, viewer):
        for r in c.runs:
            print(f"  {c.name:18} {r['window']:7.0f} {r['load']:7.0f} {r['memory']:8.1f} "
                  f"{r.get('shown', float('nan')):6.2f} {r.get('hidden', float('nan')):6.2f}")

    for c in (program, viewer):
        print_trace(c)
    print_threads(program.runs[-1]["threads"], viewer.runs[-1]["threads"])
    if args.breakdown:
        print_breakdown(program.runs[-1]["by_mapping"], viewer.runs[-1]["by_mapping"])


def print_trace(contestant):
    """The median of each traced step's first occurrence, in order."""
    first = {}
    for r in contestant.runs:
        seen = set()
        for step, at in r["trace"]:
            if step not in seen:
                seen.add(step)
                first.setdefault(step, []).append(at)
    if not first:
        return
    print(f"\n{contestant.name} start-up trace, ms since exec (median, range; first occurrence of each step):")
    for step, times in sorted(first.items(), key=lambda item: statistics.median(item[1])):
        print(f"  {spread(times, 'ms', 1):>28}  {step}")


def print_threads(mine, floor):
    """Threads by process kind and name (last run of each), where the two differ or the engine sizes a
    pool by the processor count."""
    print("\nthreads after the settle period (last run), program / viewer, by process kind and thread name:")
    for key in sorted(mine.keys() | floor.keys()):
        a, b = mine.get(key, 0), floor.get(key, 0)
        print(f"  {a:4} / {b:<4} {key[0]:14} {key[1]}{'' if a == b else '   <-'}")


def print_breakdown(mine, floor, most=30):
    """Where the program's distinct pages differ from the viewer's (last run of each), largest first;
    a library counts under its file name, the program's and the viewer's own files as "executable"."""
    def fold(counts):
        folded = {}
        for (kind, name), pages in counts.items():
            base = os.path.basename(name) if name.startswith("/") else name
            if base.startswith(".org.chromium.Chromium."):
                base = "shared memory (deleted)"  # a random name each run
            if base in ("quillomar-desktop", "quillomar_bare_viewer"):
                base = "executable"
            folded[(kind, base)] = folded.get((kind, base), 0) + pages
        return folded
    mine, floor = fold(mine), fold(floor)
    diffs = sorted(((mine.get(k, 0) - floor.get(k, 0), k) for k in mine.keys() | floor.keys()),
                   key=lambda item: -abs(item[0]))
    print("\nwhere the memory differs (last run; MiB, program minus viewer; + is the program's extra):")
    for diff, (kind, name) in diffs[:most]:
        if diff:
            print(f"  {process_tree.mib(diff):+8.2f}  {kind:14} {name}")
    print(f"  {process_tree.mib(sum(mine.values()) - sum(floor.values())):+8.2f}  in all")


def inside(args):
    """Everything but the namespace: runs inside it."""
    build = pathlib.Path(args.build).resolve()
    base = pathlib.Path(tempfile.mkdtemp(prefix="startup-bench-"))
    try:
        certs = make_certs(base, "Quillomar Bench CA")
        with running_desktop(base) as desktop:
            platform = ChatPlatform(certs)
            watch = MapWatch(desktop.env["DISPLAY"])
            try:
                def home():
                    return make_home(base, certs)
                print(f"warm-up: {args.warmup} run(s) of each, not counted", flush=True)
                results = []
                for series, fresh in (("everyday", False), ("first start", True)):
                    if args.series not in ("both", "everyday" if not fresh else "first"):
                        continue
                    program = Contestant("quillomar-desktop", [str(build / "quillomar-desktop")], home, fresh,
                                         {"QUILLOMAR_STARTUP_TRACE": "1"})
                    viewer = Contestant("bare viewer", [str(build / "quillomar_bare_viewer"), LIVE_URL], home, fresh,
                                        {"QUILLOMAR_STARTUP_TRACE": "1"})
                    load_before = " ".join(f"{x:.2f}" for x in os.getloadavg())
                    for _ in range(args.warmup if not fresh else 0):
                        for c in (program, viewer):
                            run_once(c, desktop, platform, watch, args, measure_idle=False)
                    # Idle CPU is a property of a running program, the same whatever its home: measured once.
                    idle = args.idle > 0 and not fresh
                    for i in range(args.runs):
                        for c in (program, viewer):
                            c.runs.append(run_once(c, desktop, platform, watch, args, measure_idle=idle))
                            r = c.runs[-1]
                            print(f"{series} run {i + 1} {c.name:18} window {r['window']:6.0f} ms  "
                                  f"load {r['load']:6.0f} ms  memory {r['memory']:6.1f} MiB", flush=True)
                    load_after = " ".join(f"{x:.2f}" for x in os.getloadavg())
                    for c in (program, viewer):
                        for r in c.runs:
                            r["thread_count"] = sum(r["threads"].values())
                    results.append((series, program, viewer, load_before, load_after))
                for series, program, viewer, load_before, load_after in results:
                    report(series, program, viewer, args, load_before, load_after)
            finally:
                watch.stop()
                platform.stop()
    finally:
        shutil.rmtree(base, ignore_errors=True)


def only_cpus(cpus, command):
    """command in a mount namespace of its own whose /sys/devices/system/cpu shows only cpus (their own
    folders from the real one, and "online", "possible", "present" listing them), under that affinity.
    Runs inside the network namespace, whose `ip netns exec` has mounted a sysfs of its own."""
    ids = [int(cpu) for cpu in cpus.split(",")]
    listed = ",".join(str(cpu) for cpu in ids)
    script = "\n".join([
        "set -e",
        "real=$(mktemp -d)",
        "mount --bind /sys/devices/system/cpu \"$real\"",
        "mount -t tmpfs -o size=1m cpus /sys/devices/system/cpu",
        *(f"mkdir /sys/devices/system/cpu/cpu{cpu} && mount --bind \"$real/cpu{cpu}\" /sys/devices/system/cpu/cpu{cpu}"
          for cpu in ids),
        *(f"echo {listed} > /sys/devices/system/cpu/{name}" for name in ("online", "possible", "present")),
        "umount \"$real\" && rmdir \"$real\"",
        f'exec taskset -c {listed} "$@"',
    ])
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", *command]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(HERE.parent / "build"), help="the CMake build folder")
    parser.add_argument("--runs", type=int, default=5, help="measured runs of each (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="warm-up runs of each (default 1)")
    parser.add_argument("--settle", type=float, default=10, help="seconds after the load event before the "
                        "memory is read (default 10)")
    parser.add_argument("--idle", type=float, default=30, help="seconds of each idle CPU window; 0 skips them "
                        "(default 30)")
    parser.add_argument("--breakdown", action="store_true", help="also print where the program's memory "
                        "differs from the viewer's, by process and mapping")
    parser.add_argument("--series", choices=("both", "everyday", "first"), default="both",
                        help="which series to run (default both)")
    parser.add_argument("--cpus", help="run both on these CPUs alone (a list such as 0,1), in a mount namespace "
                        "where /sys/devices/system/cpu holds only them")
    parser.add_argument("--no-build", action="store_true", help="use the binaries as they are")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return inside(args)
    if os.geteuid() != 0:
        sys.exit("run as root: the benchmark makes a network namespace and reads physical page numbers")
    if not args.no_build:
        subprocess.run(["cmake", "--build", args.build, "-j2", "--target", "quillomar-desktop",
                        "quillomar_bare_viewer"], check=True)
    ns = NetNs(f"qdsvf{os.getpid()}")
    try:
        forwarded = [a for a in sys.argv[1:] if a != "--no-build"]
        command = [sys.executable, str(pathlib.Path(__file__).resolve()), "--inside", "--no-build", *forwarded]
        if args.cpus:
            command = only_cpus(args.cpus, command)
        return ns.run(command).returncode
    finally:
        ns.delete()


if __name__ == "__main__":
    sys.exit(main())
