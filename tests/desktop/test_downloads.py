# SPDX-License-Identifier: MIT
"""Downloads started by the page land in the user's download directory, whole, under safe names
that never replace a file; a broken one leaves nothing under its name and is told."""
import json
import pathlib

import pytest

from conftest import LIVE_URL, wait_for
from page_input import add_html, click, wait_loaded
from platform_server import download_bytes

BLOB_BYTES = bytes(range(256)) * 3


@pytest.fixture
def live(launch, platform):
    platform.up()
    app = launch()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_loaded(devtools)
    return app, devtools


def blob_download(devtools, name, data=BLOB_BYTES):
    devtools.evaluate(
        f"(() => {{ const a = document.createElement('a');"
        f" a.href = URL.createObjectURL(new Blob([new Uint8Array({json.dumps(list(data))})]));"
        f" a.download = {json.dumps(name)}; document.body.append(a); a.click(); return true; }})()",
        await_promise=False)


def server_download(devtools, name, size, path="/__download"):
    from urllib.parse import quote
    add_html(devtools, f"<a class='dl' href='{path}?name={quote(name)}&size={size}'>file</a>")
    devtools.evaluate("document.querySelectorAll('a.dl')[document.querySelectorAll('a.dl').length - 1].click(); true",
                      await_promise=False)


def files_in(directory):
    return sorted(p.name for p in directory.iterdir()) if directory.exists() else []


def wait_files(directory, names, timeout=30):
    return wait_for(lambda: files_in(directory) == sorted(names), timeout, interval=0.2,
                    message=f"{sorted(names)} in {directory} (have {files_in(directory)})")


def test_blob_and_server_downloads_land_whole_in_downloads(live):
    app, devtools = live
    downloads = app.home / "Downloads"
    blob_download(devtools, "notes.bin")
    wait_files(downloads, ["notes.bin"])
    server_download(devtools, "report.pdf", 300000)
    wait_files(downloads, ["notes.bin", "report.pdf"])
    assert (downloads / "notes.bin").read_bytes() == BLOB_BYTES
    assert (downloads / "report.pdf").read_bytes() == download_bytes(300000)


def test_the_same_name_twice_gives_two_intact_files(live):
    app, devtools = live
    downloads = app.home / "Downloads"
    server_download(devtools, "report.pdf", 200000)
    wait_files(downloads, ["report.pdf"])
    server_download(devtools, "report.pdf", 100000)
    wait_files(downloads, ["report (1).pdf", "report.pdf"])
    assert (downloads / "report.pdf").read_bytes() == download_bytes(200000)
    assert (downloads / "report (1).pdf").read_bytes() == download_bytes(100000)


@pytest.mark.parametrize("kind", ["blob", "server"])
def test_a_name_with_parent_parts_lands_inside_the_directory(live, kind):
    app, devtools = live
    downloads = app.home / "Downloads"
    if kind == "blob":
        blob_download(devtools, "../../escape.txt")
    else:
        server_download(devtools, "../../escape.txt", 1000)
    names = wait_for(lambda: [n for n in files_in(downloads) if not n.endswith(".part")], 30,
                     message="the download")
    assert len(names) == 1 and "/" not in names[0] and not names[0].startswith(".")
    assert "escape.txt" not in files_in(app.home)
    assert not (app.home.parent / "escape.txt").exists()


def test_the_download_directory_comes_from_user_dirs(launch, platform, tmp_path, certs):
    from conftest import make_home
    home = make_home(tmp_path, certs)
    (home / ".config").mkdir(exist_ok=True)
    (home / ".config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Incoming files"\n')
    platform.up()
    app = launch(home=home)
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_loaded(devtools)
    blob_download(devtools, "notes.bin")
    wait_files(home / "Incoming files", ["notes.bin"])
    assert not (home / "Downloads").exists()


def test_a_broken_download_leaves_no_file_and_is_told(live, desktop, tmp_path):
    app, devtools = live
    downloads = app.home / "Downloads"
    server_download(devtools, "broken.zip", 400000, path="/__broken")
    # The partial file exists while the bytes come in, under a name of its own.
    wait_for(lambda: [n for n in files_in(downloads) if n.startswith("broken.zip.part")], 30, interval=0.05,
             message="the partial file")
    notice = wait_for(lambda: desktop.x("xdotool", "search", "--all", "--pid", str(app.pid), "--name",
                                        "^Download failed: ", check=False).split(), 30, message="the failure notice")
    assert "broken.zip could not be saved: " in desktop.x("xdotool", "getwindowname", notice[0])
    desktop.screenshot(tmp_path / "download-failed.png")
    wait_files(downloads, [])


def test_quit_cancels_a_running_download_and_removes_its_partial_file(live, desktop):
    app, devtools = live
    downloads = app.home / "Downloads"
    server_download(devtools, "large.iso", 400000, path="/__slow")
    wait_for(lambda: [n for n in files_in(downloads) if n.startswith("large.iso.part")], 30, interval=0.05,
             message="the partial file")
    wid = app.window()
    wait_for(lambda: desktop.is_focused(wid), 20, message="the window focused")
    desktop.x("xdotool", "key", "ctrl+q")
    assert app.wait_exit(30) == 0
    assert files_in(downloads) == []
