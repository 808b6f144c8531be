# SPDX-License-Identifier: MIT
"""Prints the accessible tree of the application whose process id is the first argument as one JSON
object, read over AT-SPI as a screen reader reads it: each node's role, name, text (where it has one),
attributes, states and children. With a second argument, SECONDS, prints instead what a screen
reader hears of that application for that long: one JSON line [role, name] per object that gains the
focus (popup menus are not in the tree; a screen reader meets them this way). Run in the test
desktop's environment (its session bus); every run is a fresh process, as the AT-SPI client keeps the
bus it met first."""
import json
import sys

import pyatspi

MAX_DEPTH = 60
MAX_NODES = 5000


def node(accessible, depth, budget):
    budget[0] -= 1
    entry = {"role": accessible.getRoleName(), "name": accessible.name or ""}
    try:
        entry["text"] = accessible.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    entry["attributes"] = dict(a.split(":", 1) for a in accessible.getAttributes() if ":" in a)
    entry["states"] = sorted(pyatspi.stateToString(s) for s in accessible.getState().getStates())
    entry["children"] = []
    if depth < MAX_DEPTH:
        for index in range(accessible.childCount):
            if budget[0] <= 0:
                break
            child = accessible.getChildAtIndex(index)
            if child is not None:
                entry["children"].append(node(child, depth + 1, budget))
    return entry


def listen(pid, seconds):
    from gi.repository import GLib

    def heard(event):
        source = event.source
        if event.detail1 == 1 and source is not None and source.get_process_id() == pid:
            print(json.dumps([source.getRoleName(), source.name or ""]), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    print(json.dumps(["listening", ""]), flush=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


def main():
    pid = int(sys.argv[1])
    if len(sys.argv) > 2:
        return listen(pid, float(sys.argv[2]))
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in desktop if app is not None and app.get_process_id() == pid]
    print(json.dumps([node(app, 0, [MAX_NODES]) for app in apps]))


if __name__ == "__main__":
    main()
