# SPDX-License-Identifier: MIT
"""The window icon comes from the whole icon set, so every size the desktop asks for is sharp."""
import re

from conftest import wait_for

SIZES = [32, 48, 64, 128, 256, 512]


def icon_sizes(desktop, wid):
    out = desktop.x("xprop", "-id", str(wid), "_NET_WM_ICON", check=False)
    return sorted({int(w) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", out) if w == h})


def test_window_icon_carries_every_size_of_the_set(launch, desktop):
    app = launch()
    wid = app.window()
    wait_for(lambda: icon_sizes(desktop, wid) == SIZES, 20,
             message=f"the window icon at {SIZES}")
