# SPDX-License-Identifier: MIT
"""The window icon comes from the whole icon set, so every size the desktop asks for is sharp."""
import pytest
from Xlib import display as xdisplay

from conftest import wait_for

SIZES = [32, 48, 64, 128, 256, 512]


def icon_sizes(desktop, wid):
    """The sizes in the window's _NET_WM_ICON: width, height and the pixels, one image after another."""
    conn = xdisplay.Display(desktop.env["DISPLAY"])
    try:
        prop = conn.create_resource_object("window", wid).get_full_property(conn.intern_atom("_NET_WM_ICON"), 0)
        values = list(prop.value) if prop else []
    finally:
        conn.close()
    sizes, i = [], 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        sizes.append((width, height))
        i += 2 + width * height
    return sizes


# The set follows the first page load, whether the page loads, fails at once (no platform), or
# hangs (a platform that never accepts).
@pytest.mark.parametrize("state", ["up", "down", "silent"])
def test_window_icon_carries_every_size_of_the_set(launch, desktop, platform, state):
    getattr(platform, state)()
    app = launch()
    wid = app.window()
    wait_for(lambda: sorted(icon_sizes(desktop, wid)) == [(s, s) for s in SIZES], 20,
             message=f"the window icon at {SIZES}")
