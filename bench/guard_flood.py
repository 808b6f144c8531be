# SPDX-License-Identifier: MIT
"""Connections to the single-instance guard, run inside the benchmark's network namespace: COUNT
connections, 32 at a time, in a mix of five kinds, and for each kind how many the running copy
served (accepted and closed from its side) and the slowest. Prints one line per kind, then the time
the copy takes to serve one proper wake-up when nothing else waits (connect to its close, which
comes after its look-up of the peer's owner and its reveal), over 200 in a row.

    python3 guard_flood.py ADDRESS COUNT
"""
import collections
import concurrent.futures
import socket
import sys
import time

KINDS = ["proper", "silent", "garbage", "oversized", "half_closed"]


def one(address, kind):
    start = time.monotonic()
    with socket.create_connection(address, timeout=30) as s:
        if kind == "proper":
            s.sendall(b"SHOW\n")
        elif kind == "silent":
            time.sleep(0.2)  # says nothing, then gives up
            return True, time.monotonic() - start
        elif kind == "garbage":
            s.sendall(bytes(range(256))[:37])
        elif kind == "oversized":
            try:
                s.sendall(b"X" * 1024 * 1024)
            except OSError:
                pass  # the copy closed after its one read
        elif kind == "half_closed":
            s.shutdown(socket.SHUT_WR)
        try:
            while s.recv(65536):  # served: the copy closes its side
                pass
        except (ConnectionResetError, socket.timeout):
            return kind != "proper", time.monotonic() - start
    return True, time.monotonic() - start


def main():
    host, port = sys.argv[1].rsplit(":", 1)
    count = int(sys.argv[2])
    served = collections.Counter()
    slowest = collections.defaultdict(float)
    started = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(32) as pool:
        jobs = {pool.submit(one, (host, int(port)), KINDS[i % len(KINDS)]): KINDS[i % len(KINDS)]
                for i in range(count)}
        for job in concurrent.futures.as_completed(jobs):
            kind = jobs[job]
            try:
                ok, seconds = job.result()
            except OSError:
                ok, seconds = False, 0.0
            served[kind] += ok
            slowest[kind] = max(slowest[kind], seconds)
    for kind in KINDS:
        sent = len([i for i in range(count) if KINDS[i % len(KINDS)] == kind])
        print(f"{kind:12s} {sent:6d} sent {served[kind]:6d} served  slowest {slowest[kind] * 1000:8.1f} ms")
    print(f"all          {count:6d} in {time.monotonic() - started:.1f} s")
    alone = sorted(one((host, int(port)), "proper")[1] * 1000 for _ in range(200))
    print(f"one at a time: 200 proper wake-ups served in median {alone[100]:.2f} ms, slowest {alone[-1]:.2f} ms")


main()
