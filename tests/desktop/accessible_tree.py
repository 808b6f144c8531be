# SPDX-License-Identifier: MIT
"""Prints the accessible tree of the application whose process id is the argument as one JSON object,
read over AT-SPI as a screen reader reads it: each node's role, name, text (where it has one),
attributes, states and children. Run in the test desktop's environment (its session bus); every
test run gets a fresh process, as the AT-SPI client keeps the bus it met first."""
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


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    apps = [app for app in desktop if app is not None and app.get_process_id() == pid]
    print(json.dumps([node(app, 0, [MAX_NODES]) for app in apps]))


if __name__ == "__main__":
    main()
