# SPDX-License-Identifier: MIT
"""Downloads started by the page land in the user's download directory, whole, under safe names
that never replace a file; a finished one is told with "Open file" (unless an opener would run it) and
"Show in folder", a broken one keeps its partial file and is told with its reason and "Retry":
through the desktop's notification service, or as the tray's balloon without one. Pages outside
the platform download only upon the user's press."""
import json
import os
import pathlib
import re
import shutil
import signal
import subprocess
import time
from urllib.parse import unquote

import pytest

from conftest import LIVE_URL, wait_for
from page_input import wait_loaded, x_click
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


def user_click_on_link(devtools, href, name=None):
    """The user clicks a link to href (saving as name, if given) that covers the whole page: a real X
    click in the app's window. The link goes once it is clicked."""
    download = f" a.download = {json.dumps(name)};" if name is not None else ""
    status, link = devtools.evaluate(
        f"(() => {{ const a = document.createElement('a'); a.href = {href};{download}"
        " a.id = 'user-link-' + Math.random().toString(36).slice(2); a.textContent = 'download';"
        " a.style.cssText = 'position:fixed;inset:0;display:block;background:#eee;z-index:2147483647';"
        " a.addEventListener('click', () => setTimeout(() => a.remove(), 0));"
        " document.body.append(a); return a.id; })()", await_promise=False)
    assert status == "ok", link
    app = devtools.app
    x_click(app, app.window(), devtools, "#" + link)


def blob_url(data):
    return f"URL.createObjectURL(new Blob([new Uint8Array({json.dumps(list(data))})]))"


def blob_download(devtools, name, data=BLOB_BYTES):
    """The user clicks a link that saves data under name."""
    user_click_on_link(devtools, blob_url(data), name)


def server_download(devtools, name, size, path="/__download"):
    """The user clicks a link to an attachment of the platform's server."""
    from urllib.parse import quote
    user_click_on_link(devtools, json.dumps(f"{path}?name={quote(name)}&size={size}"))


def script_download(devtools, name, data=BLOB_BYTES):
    """The page's script saves data under name on its own, with no press of the user."""
    devtools.evaluate(
        f"(() => {{ const a = document.createElement('a'); a.href = {blob_url(data)};"
        f" a.download = {json.dumps(name)}; document.body.append(a); a.click(); return true; }})()",
        await_promise=False)


def files_in(directory):
    return sorted(p.name for p in directory.iterdir()) if directory.exists() else []


def part_bytes(downloads, name):
    """The bytes kept of an unfinished download."""
    path = downloads / f"{name}.part"
    return path.read_bytes() if path.exists() else b""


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


def test_a_broken_download_keeps_its_part_and_is_told(live, desktop, tmp_path):
    app, devtools = live
    downloads = app.home / "Downloads"
    server_download(devtools, "broken.zip", 400000, path="/__broken")
    # The partial file exists while the bytes come in, under a name of its own.
    wait_for(lambda: [n for n in files_in(downloads) if n.startswith("broken.zip.part")], 30, interval=0.05,
             message="the partial file")
    notice = wait_for(lambda: desktop.x("xdotool", "search", "--all", "--pid", str(app.pid), "--name",
                                        "^Download failed: ", check=False).split(), 30, message="the failure notice")
    text = desktop.x("xdotool", "getwindowname", notice[0])
    assert "broken.zip could not be saved: " in text
    desktop.screenshot(tmp_path / "download-failed.png")
    # Whether or not the engine has deleted its own file by then, the bytes stay, under one name.
    assert files_in(downloads) == ["broken.zip.part"]
    assert f"; the part received is kept as {downloads / 'broken.zip.part'}." in text
    assert 0 < (downloads / "broken.zip.part").stat().st_size < 400000


def trust_test_ca_for_the_programs_own_requests(netns, certs):
    """The program's own requests (Qt's TLS over OpenSSL) trust the system's CA folder, not the
    engine's NSS store: the namespace's /etc/ssl, which `ip netns exec` puts over the real one for
    the program, gets the test CA too."""
    ssl = pathlib.Path("/etc/netns") / netns.name / "ssl"
    shutil.copytree("/etc/ssl", ssl, symlinks=True)
    ca = (certs / "ca.pem").read_text()
    digest = subprocess.run(["openssl", "x509", "-hash", "-noout", "-in", str(certs / "ca.pem")], check=True,
                            capture_output=True, text=True).stdout.strip()
    (ssl / "certs" / "quillomar-test-ca.pem").write_text(ca)
    (ssl / "certs" / f"{digest}.0").symlink_to("quillomar-test-ca.pem")
    bundle = ssl / "certs" / "ca-certificates.crt"
    text = bundle.read_text() if bundle.exists() else ""
    bundle.unlink(missing_ok=True)
    bundle.write_text(text + ca)


def end_the_app(app, desktop, ending, session):
    if ending == "tray":
        from test_tray import Tray
        Tray(desktop, app).pick("Quit Quillomar")
    elif ending == "ctrl+q":
        wid = app.window()
        wait_for(lambda: desktop.is_focused(wid), 20, message="the window focused")
        desktop.x("xdotool", "key", "ctrl+q")
    elif ending == "SIGTERM":
        os.kill(app.pid, signal.SIGTERM)
    else:
        session.die()
        session.expect("died 1")
    assert app.wait_exit(30) == 0


# How the program ends while a download runs, and what the user answers at the next start.
ENDINGS = [("tray", "continue"), ("ctrl+q", "remove"), ("SIGTERM", "continue"), ("session-end", "remove")]
STALLED_SIZE = 400000


@pytest.mark.parametrize("ending, answer", ENDINGS, ids=[f"{e}-{a}" for e, a in ENDINGS])
def test_an_end_keeps_a_running_download_and_the_next_start_offers_to_continue_or_remove_it(
        launch, desktop, platform, netns, certs, tmp_path, ending, answer):
    from test_permissions import NotificationService
    from test_session_end import SessionManager
    trust_test_ca_for_the_programs_own_requests(netns, certs)
    platform.up()
    session = SessionManager(netns) if ending == "session-end" else None
    try:
        app = launch(extra_env={"SESSION_MANAGER": session.address} if session else None)
        if session:
            session.expect("registered")
        devtools = app.devtools()
        app.wait_url(LIVE_URL)
        wait_loaded(devtools)
        downloads = app.home / "Downloads"
        # Half arrives at once, the rest only for a request that asks for a range.
        server_download(devtools, "large.iso", STALLED_SIZE, path="/__stall")
        half = download_bytes(STALLED_SIZE)[:STALLED_SIZE // 2]
        wait_for(lambda: any(f.name.startswith("large.iso.part") and f.read_bytes() == half
                             for f in downloads.glob("*")), 30, interval=0.05, message="half of the bytes")
        end_the_app(app, desktop, ending, session)
    finally:
        if session:
            session.stop()
    # Nothing received is gone: the part stays under the name that marks it unfinished.
    assert files_in(downloads) == ["large.iso.part"]
    assert part_bytes(downloads, "large.iso") == half
    record = app.home / ".local" / "state" / "io.quillomar.desktop" / "unfinished-downloads.json"
    assert record.exists()

    service = NotificationService(desktop, tmp_path / "next-start.jsonl") if answer == "remove" else None
    try:
        again = launch(home=app.home)
        body = (f"large.iso was not finished when Quillomar ended; the part received (195.31 KiB of 390.63 KiB) is kept"
                f" as {downloads / 'large.iso.part'}.")
        if answer == "continue":
            # No notification service: the tray's balloon tells, and the user's click continues.
            balloon = wait_for(lambda: desktop.x("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                                 str(again.pid), "--name", "^Unfinished download: ",
                                                 check=False).split(), 30, message="the balloon")[0]
            assert desktop.x("xdotool", "getwindowname", balloon).strip() == \
                f"Unfinished download: {body}"
            desktop.screenshot(tmp_path / "download-unfinished.png")
            x, y, w, h = desktop.geometry(int(balloon))
            desktop.x("xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1")
            wait_files(downloads, ["large.iso"])
            assert (downloads / "large.iso").read_bytes() == download_bytes(STALLED_SIZE)
        else:
            notice = told(service, 1)[0]
            assert notice["summary"] == "Unfinished download"
            assert notice["body"] == body
            assert notice["actions"] == ["default", "Continue", "continue", "Continue", "remove", "Remove",
                                         "show-in-folder", "Show in folder"]
            service.invoke(notice["id"], "remove")
            wait_files(downloads, [])
        os.kill(again.pid, signal.SIGTERM)
        assert again.wait_exit(30) == 0
    finally:
        if service:
            service.stop()
    # Answered: nothing is left to offer at the start after.
    assert not record.exists()


def test_a_part_kept_for_a_retry_outlasts_a_quit_during_the_retry(launch, desktop, platform, netns, certs,
                                                                  notification_service):
    trust_test_ca_for_the_programs_own_requests(netns, certs)
    platform.up()
    app = launch()
    devtools = app.devtools()
    app.wait_url(LIVE_URL)
    wait_loaded(devtools)
    downloads = app.home / "Downloads"
    size = 400000
    half = download_bytes(size)[:size // 2]
    # The first try breaks at half, the engine's own continuation is refused, the page's new try
    # stalls after a twentieth; the next start's request gets the rest.
    assert devtools.evaluate("fetch('/__plan?name=retried.bin&answers=break,forbid,stall,whole')"
                             ".then(r => r.text())") == ("ok", "planned")
    server_download(devtools, "retried.bin", size, path="/__scripted")
    notice = told(notification_service, 1)[0]
    assert notice["summary"] == "Download failed"
    notification_service.invoke(notice["id"], "retry")
    wait_for(lambda: (downloads / "retried.bin.part.download").exists(), 20, interval=0.05,
             message="the new try's file")
    os.kill(app.pid, signal.SIGTERM)
    assert app.wait_exit(30) == 0
    assert files_in(downloads) == ["retried.bin.part"]
    assert part_bytes(downloads, "retried.bin") == half

    again = launch(home=app.home)
    offer = told(notification_service, 2)[1]
    assert offer["summary"] == "Unfinished download"
    assert offer["body"].startswith("retried.bin was not finished when Quillomar ended; the part received (195.31 KiB")
    notification_service.invoke(offer["id"], "continue")
    wait_files(downloads, ["retried.bin"])
    assert (downloads / "retried.bin").read_bytes() == download_bytes(size)
    assert told(notification_service, 3)[2]["summary"] == "Download complete"
    again.stop()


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


def test_a_broken_download_is_told_with_its_reason_and_retry_completes_it(live, notification_service):
    app, devtools = live
    downloads = app.home / "Downloads"
    server_download(devtools, "broken.zip", 400000, path="/__broken")
    notice = told(notification_service, 1)[0]
    assert notice["summary"] == "Download failed"
    assert notice["body"].startswith("broken.zip could not be saved: ")
    (kept,) = files_in(downloads)
    assert kept.startswith("broken.zip.part")
    assert notice["body"].endswith(f"; the part received is kept as {downloads / kept}.")
    assert notice["actions"] == ["default", "Retry", "retry", "Retry", "show-in-folder", "Show in folder"]
    # The server works again; the user retries.
    assert devtools.evaluate("fetch('/__mend?name=broken.zip').then(r => r.text())") == ("ok", "mended")
    notification_service.invoke(notice["id"], "retry")
    wait_files(downloads, ["broken.zip"])
    assert (downloads / "broken.zip").read_bytes() == download_bytes(400000)
    assert told(notification_service, 2)[1]["summary"] == "Download complete"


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


ELF_HEAD = open("/bin/true", "rb").read(4096)


def markup_escaped(text):
    for plain, entity in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
        text = text.replace(plain, entity)
    return text


# The name a page gives, the name the file gets, its bytes, and whether its notice offers "Open file"
# (a click on the notice then opens the file; otherwise only its folder).
NAMES = [
    ("report.pdf", "report.pdf", b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", True),
    ("Q&A 'draft'.txt", "Q&A 'draft'.txt", b"questions\n", True),
    ("report\u202efdp.exe", "reportfdp.exe", b"MZ\x90\x00\x03\x00\x00\x00", False),
    ("\u2067invoice.pdf\u2069.desktop", "invoice.pdf.desktop", b"[Desktop Entry]\nType=Application\nExec=xterm\n",
     False),
    ("setup.exe", "setup.exe", b"MZ\x90\x00\x03\x00\x00\x00", False),
    ("game.jar", "game.jar", b"PK\x03\x04\x14\x00\x08\x00", False),
    ("chat.desktop", "chat.desktop", b"[Desktop Entry]\nType=Application\nExec=xterm\n", False),
    ("install.sh", "install.sh", b"#!/bin/sh\necho hello\n", False),
    ("helper.py", "helper.py", b"print('hello')\n", False),
    ("README", "README", b"#!/bin/sh\necho hello\n", False),
    ("photo.bin", "photo.bin", ELF_HEAD, False),
]


@pytest.fixture
def markup_service(desktop, tmp_path):
    from test_permissions import NotificationService
    service = NotificationService(desktop, tmp_path / "markup.jsonl", capabilities=["body-markup"])
    try:
        yield service
    finally:
        service.stop()


def test_download_names_and_the_actions_of_their_notices(opener, markup_service):
    app, devtools, record = opener
    downloads = app.home / "Downloads"
    for count, (given, saved, data, may_open) in enumerate(NAMES, start=1):
        blob_download(devtools, given, data)
        notice = told(markup_service, count)[-1]
        assert notice["summary"] == "Download complete"
        assert notice["body"] == markup_escaped(f"{saved} is saved in {downloads}."), given
        expected = ["default", "Open file", "open", "Open file"] if may_open else ["default", "Show in folder"]
        assert notice["actions"] == expected + ["show-in-folder", "Show in folder"], given
        assert (downloads / saved).read_bytes() == data
        before = len(opened(record))
        markup_service.invoke(notice["id"], "default")
        uri = wait_for(lambda: opened(record)[before:] or None, 20, message=f"xdg-open for {given!r}")
        target = (downloads / saved) if may_open else downloads
        assert [unquote(u).rstrip("/") for u in uri] == [unquote(target.as_uri())], given


OUTSIDE_PAGE = "https://outside.example/files"
# As a pattern of xdotool's window search.
QUESTION_TITLE = re.escape("Save this file?")


def wait_question(app, timeout=30):
    """The question whether to save a download: its X window id."""
    return wait_for(lambda: next(iter(app.desktop.windows_of(app.pid, QUESTION_TITLE)), None), timeout,
                    message="the question whether to save")


def answer_question(app, save):
    """The user answers the question with a key: Alt+S saves, Escape does not."""
    box = wait_question(app)
    app.desktop.x("xdotool", "windowactivate", "--sync", str(box), check=False)
    wait_for(lambda: app.desktop.is_focused(box), 20, message="the question focused")
    app.desktop.x("xdotool", "key", "alt+s" if save else "Escape")
    wait_for(lambda: not app.desktop.windows_of(app.pid, QUESTION_TITLE), 20, message="the question answered")


def test_an_outside_pages_downloads_are_asked_about_first(live, desktop):
    app, devtools = live
    downloads = app.home / "Downloads"
    devtools.evaluate(f"location.href = {json.dumps(OUTSIDE_PAGE)}; true", await_promise=False)
    app.wait_url(OUTSIDE_PAGE)
    wait_loaded(devtools)
    # Its script on its own is asked about, and refused.
    script_download(devtools, "unasked.bin")
    answer_question(app, save=False)
    # Even the user's click on its link is asked about: it is no page of the platform.
    blob_download(devtools, "asked.bin")
    if os.environ.get("QUILLOMAR_SCREENSHOTS"):
        wait_question(app)
        time.sleep(1)
        desktop.screenshot(pathlib.Path(os.environ["QUILLOMAR_SCREENSHOTS"]) / "download-question.png")
    answer_question(app, save=True)
    wait_files(downloads, ["asked.bin"])
    assert (downloads / "asked.bin").read_bytes() == BLOB_BYTES


def test_a_retry_that_asks_the_page_again_keeps_the_earlier_part_until_it_has_more(live, notification_service):
    """The server refuses the engine's own continuation, so Retry asks the page for the download
    again: the new try from the first byte must not cost the bytes kept before it."""
    app, devtools = live
    downloads = app.home / "Downloads"
    size = 400000
    # The engine tries once more by itself after each break; both times the server refuses.
    assert devtools.evaluate("fetch('/__plan?name=retry.bin&answers=break,forbid,short,forbid,whole')"
                             ".then(r => r.text())") == ("ok", "planned")
    server_download(devtools, "retry.bin", size, path="/__scripted")
    first = told(notification_service, 1)[0]
    assert first["summary"] == "Download failed"
    half = download_bytes(size)[:size // 2]
    assert part_bytes(downloads, "retry.bin") == half
    # Asked again from the first byte: a twentieth arrives, then the connection breaks.
    notification_service.invoke(first["id"], "retry")
    wait_for(lambda: (downloads / "retry.bin.part.download").exists(), 20, interval=0.05,
             message="the new try's file")
    while len(notification_service.calls("Notify")) < 2:
        assert part_bytes(downloads, "retry.bin") == half
        time.sleep(0.05)
    second = told(notification_service, 2)[1]
    assert second["summary"] == "Download failed"
    assert second["body"].endswith(f"; the part received is kept as {downloads / 'retry.bin.part'}.")
    assert files_in(downloads) == ["retry.bin.part"]
    assert part_bytes(downloads, "retry.bin") == half
    # The last try completes: the whole file replaces the part.
    notification_service.invoke(second["id"], "retry")
    wait_files(downloads, ["retry.bin"])
    assert (downloads / "retry.bin").read_bytes() == download_bytes(size)
    assert told(notification_service, 3)[2]["summary"] == "Download complete"


# A frame page that saves a file: at once, or upon a click of the user on the button that fills it.
SAVING_FRAME = """<button id=b style='position:fixed;inset:0'>save</button><script>
const save = () => { const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob(['from the frame'])); a.download = 'frame.bin';
  document.body.append(a); a.click(); };
if (new URLSearchParams(location.search).get('mode') === 'at-once') save();
document.getElementById('b').onclick = save;
</script>"""


def _frame(devtools, when):
    from urllib.parse import quote
    url = f"https://outside.example/frame?mode={when}&body=" + quote(SAVING_FRAME)
    status, _ = devtools.evaluate(f"""new Promise(resolve => {{
        const f = document.createElement('iframe');
        f.id = 'frame';
        setTimeout(() => resolve(false), 20000);
        f.style = 'position:fixed;left:0;top:0;width:300px;height:120px;border:0;z-index:9';
        f.onload = () => resolve(true);
        f.src = {json.dumps(url)};
        document.body.append(f);
    }})""")
    assert (status, _) == ("ok", True)


def _frame_on_its_own(devtools):
    _frame(devtools, "at-once")


def _frame_upon_a_click_in_it(devtools):
    _frame(devtools, "upon-a-click")
    x_click(devtools.app, devtools.app.window(), devtools, "#frame")


def _live_page_script_on_its_own(devtools):
    script_download(devtools, "frame.bin")


def _second_download_of_one_click(devtools):
    blob_download(devtools, "first.bin")
    wait_files(devtools.app.home / "Downloads", ["first.bin"])
    script_download(devtools, "frame.bin")


# Downloads from the live page that no press of the user in the live page's own document stands
# behind: each is asked about; refused, nothing is saved, and allowed, the file is saved.
@pytest.mark.parametrize("save", [False, True], ids=["refused", "allowed"])
@pytest.mark.parametrize("start", [
    pytest.param(_frame_on_its_own, id="a_frame_of_another_site_on_its_own"),
    pytest.param(_frame_upon_a_click_in_it, id="a_frame_of_another_site_upon_a_click_in_the_frame"),
    pytest.param(_live_page_script_on_its_own, id="the_live_pages_script_on_its_own"),
    pytest.param(_second_download_of_one_click, id="a_second_download_after_one_click"),
])
def test_a_download_without_a_press_in_the_live_page_is_asked_about(live, start, save):
    app, devtools = live
    downloads = app.home / "Downloads"
    start(devtools)
    wait_question(app)
    before = files_in(downloads)
    assert "frame.bin" not in before
    answer_question(app, save)
    if save:
        wait_files(downloads, before + ["frame.bin"])
    else:
        time.sleep(2)
        assert files_in(downloads) == before
