# SPDX-License-Identifier: MIT
"""Downloads started by the page land in the user's download directory, whole, under safe names
that never replace a file; a finished one is told with "Open file" and "Show in folder", a broken one
leaves nothing under its name and is told with its reason: through the desktop's notification
service, or as the tray's balloon without one."""
import json

import pytest

from conftest import LIVE_URL, wait_for
from page_input import add_html, wait_loaded
from platform_server import download_bytes
from fake_opener import launch_with_opener, opened
from test_permissions import notification_service  # noqa: F401 (fixture)

BLOB_BYTES = bytes(range(256)) * 3


@pytest.fixture
def live(launch, platform):
    platform.up()
    app = launch()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_loaded(devtools)
    return app, devtools


@pytest.fixture
def opener(launch, platform, tmp_path):
    """The app on the live page with a recording xdg-open on its PATH; (app, devtools, record)."""
    return launch_with_opener(launch, platform, tmp_path)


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


def told(service, count, timeout=30):
    """The first count Notify calls of the application, once there are that many."""
    return wait_for(lambda: (lambda calls: calls[:count] if len(calls) >= count else None)(service.calls("Notify")),
                    timeout, interval=0.2, message=f"{count} notices at the notification service")


# What each choice on a finished download's notice opens: the file, or the directory it is in.
CHOICES = [("open.bin", "open", "file"), ("folder.bin", "show-in-folder", "directory"),
           ("click.bin", "default", "file")]


def test_a_finished_download_is_told_and_its_actions_open_the_file_or_its_folder(opener, notification_service):
    app, devtools, record = opener
    downloads = app.home / "Downloads"
    for count, (name, key, target) in enumerate(CHOICES, start=1):
        blob_download(devtools, name)
        notice = told(notification_service, count)[-1]
        assert notice["summary"] == "Download complete"
        assert notice["body"] == f"{name} is saved in {downloads}."
        assert notice["actions"] == ["default", "Open file", "open", "Open file", "show-in-folder", "Show in folder"]
        before = len(opened(record))
        notification_service.invoke(notice["id"], key)
        uri = wait_for(lambda: opened(record)[before:] or None, 20, message=f"xdg-open after {key!r}")
        expected = (downloads / name) if target == "file" else downloads
        assert [u.rstrip("/") for u in uri] == [expected.as_uri()], key
    assert (downloads / "open.bin").read_bytes() == BLOB_BYTES


def test_a_broken_download_is_told_with_its_reason_and_no_actions(live, notification_service):
    app, devtools = live
    server_download(devtools, "broken.zip", 400000, path="/__broken")
    notice = told(notification_service, 1)[0]
    assert notice["summary"] == "Download failed"
    assert notice["body"].startswith("broken.zip could not be saved: ") and len(notice["body"]) > len(
        "broken.zip could not be saved: ")
    assert notice["actions"] == []
    wait_files(app.home / "Downloads", [])


def test_without_a_notification_service_a_click_on_the_balloon_opens_the_file(opener):
    app, devtools, record = opener
    downloads = app.home / "Downloads"
    blob_download(devtools, "notes.bin")
    balloon = wait_for(lambda: app.desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid", str(app.pid),
                                             "--name", "^Download complete: ", check=False).split(), 30,
                       message="the balloon")[0]
    assert app.desktop.x("xdotool", "getwindowname", balloon).strip() == \
        f"Download complete: notes.bin is saved in {downloads}."
    x, y, w, h = app.desktop.geometry(int(balloon))
    app.desktop.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
    uri = wait_for(lambda: opened(record) or None, 20, message="xdg-open after the click")
    assert uri == [(downloads / "notes.bin").as_uri()]
