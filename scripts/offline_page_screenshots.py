# SPDX-License-Identifier: MIT
"""Takes the screenshots of the offline page (docs/connectivity.md), light and dark, on the test desktop (Xvfb with
openbox), the platform down in the test's own network namespace:

    sudo QUILLOMAR_BINARY=build/quillomar-desktop /usr/bin/python3 -m pytest -q -s -p no:cacheprovider \
        scripts/offline_page_screenshots.py
"""
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "desktop"))
from conftest import OFFLINE_URL, certs, desktop, launch, netns, platform, wait_for  # noqa: E402,F401  (fixtures)

SIZE = (640, 720)


def shoot(app, desktop, wid, scheme, path):
    app.devtools().call("Emulation.setEmulatedMedia", features=[{"name": "prefers-color-scheme", "value": scheme}])
    wait_for(lambda: app.devtools().evaluate("document.getElementById('status').textContent",
                                             await_promise=False)[1].startswith("Last checked at"),
             30, message="the page's first check")
    subprocess.run(["sleep", "1"], check=True)
    desktop.x("import", "-window", str(wid), str(path))


def test_offline_page_screenshots(launch, platform, desktop):
    platform.down()
    app = launch()
    wid = app.window()
    app.wait_url(OFFLINE_URL)
    desktop.x("xdotool", "windowsize", str(wid), str(SIZE[0]), str(SIZE[1]))
    wait_for(lambda: desktop.geometry(wid)[2:] == SIZE, 10, message="the window at the screenshot size")
    shoot(app, desktop, wid, "light", ROOT / "docs" / "offline-page-light.png")
    shoot(app, desktop, wid, "dark", ROOT / "docs" / "offline-page-dark.png")
