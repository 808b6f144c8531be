# SPDX-License-Identifier: MIT
"""The page command families path, event, image, menu, tray and resources on the real binary,
called from the live chat page through window.__quillomar_bridge__: a round trip of each family,
real Qt menus and tray icons, and pages that cannot reach each other's resources."""
import base64
import json
import struct
import time
import zlib

from conftest import LIVE_URL, wait_for
from test_page_bridge import BRIDGE, invoke, open_page


def png(width, height, rgba):
    """A PNG file of width x height RGBA pixels (bytes, row by row)."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def run(devtools, body, timeout=60):
    """Runs body (statements using b, the bridge object, that return a value) as an async function."""
    return devtools.evaluate(f"(async () => {{ const b = {BRIDGE}; {body} }})()", timeout=timeout)


def tray_icons(desktop, app):
    """The application's tray icons: its small shown windows other than the main window."""
    main = app.window()
    icons = set()
    for wid in desktop.windows_of(app.pid):
        geometry = desktop.geometry(wid)
        if wid != main and geometry and geometry[2] <= 64 and geometry[3] <= 64 and desktop.is_viewable(wid):
            icons.add(wid)
    return icons


def popups(desktop, app, known):
    """Shown windows of the application that are not in known (menus that popped up)."""
    return {wid for wid in desktop.windows_of(app.pid) if wid not in known and desktop.is_viewable(wid)}


def test_each_family_round_trips_from_the_live_page(launch, platform, desktop):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)

    # path: pure text functions, and base directories by the XDG rules of the launch's environment.
    assert invoke(devtools, "path.join", {"paths": ["a", "b/../c", "d.txt"]}) == ("ok", "a/c/d.txt")
    assert invoke(devtools, "path.basename", {"path": "/x/y.tar.gz", "ext": ".gz"}) == ("ok", "y.tar")
    assert invoke(devtools, "path.resolve_directory", {"directory": "app_data"}) == (
        "ok", f"{app.home}/.local/share/io.quillomar.desktop")
    assert invoke(devtools, "path.resolve_directory", {"directory": "downloads", "path": "x.pdf"}) == (
        "ok", f"{app.home}/Downloads/x.pdf")
    assert invoke(devtools, "path.join", {"paths": ["a", 1]}) == ("error", 'path.join: "paths[1]" must be a string')

    # event: the page's handler is called with each event it listens to, until it unlistens.
    status, result = run(devtools, """
        const got = [];
        const id = await b.invoke('event.listen', {event: 'chat:ping', handler: (e) => got.push(e)});
        await b.invoke('event.emit', {event: 'chat:ping', payload: {text: '</script>"\\u2028'}});
        await b.invoke('event.emit_to', {target: 'main', event: 'chat:ping', payload: 2});
        await b.invoke('event.emit', {event: 'chat:other', payload: 3});
        await b.invoke('event.unlisten', {event: 'chat:ping', id});
        await b.invoke('event.emit', {event: 'chat:ping', payload: 4});
        await new Promise((resolve) => setTimeout(resolve, 300));
        return {id, got};""")
    assert status == "ok", result
    listener = result["id"]
    assert result["got"] == [
        {"event": "chat:ping", "id": listener, "payload": {"text": '</script>"\u2028'}},
        {"event": "chat:ping", "id": listener, "payload": 2},
    ]
    assert run(devtools, "return b.invoke('event.listen', {event: 'a b', handler: () => {}});") == (
        "error", 'event.listen: "event" must be a name of letters, digits, "-", "/", ":" and "_"')

    # image: made from pixels and from PNG data, read back; an image over the cap is refused.
    status, image = invoke(devtools, "image.create", {"width": 2, "height": 1, "rgba": [255, 0, 0, 255, 0, 0, 255, 128]})
    assert status == "ok"
    assert invoke(devtools, "image.size", {"rid": image}) == ("ok", {"width": 2, "height": 1})
    assert invoke(devtools, "image.rgba", {"rid": image}) == ("ok", [255, 0, 0, 255, 0, 0, 255, 128])
    pixels = bytes([10, 20, 30, 255] * 6)
    status, decoded = invoke(devtools, "image.from_bytes", {"bytes": base64.b64encode(png(3, 2, pixels)).decode()})
    assert status == "ok", decoded
    assert invoke(devtools, "image.size", {"rid": decoded}) == ("ok", {"width": 3, "height": 2})
    assert invoke(devtools, "image.rgba", {"rid": decoded}) == ("ok", list(pixels))
    wide = base64.b64encode(png(600, 1, bytes(600 * 4))).decode()
    assert invoke(devtools, "image.from_bytes", {"bytes": wide}) == (
        "error", "image.from_bytes: the image is 600 x 1 pixels; at most 512 x 512 pixels are taken")
    assert invoke(devtools, "image.from_bytes", {"bytes": [1, 2, 3]}) == (
        "error", "image.from_bytes: the data is not an image in a format this desktop reads")

    # menu: built, read back, changed; installed as the window's menu bar, which takes room from
    # the web view, and taken off again.
    items = [{"id": "file", "text": "File", "items": [
                 {"id": "save", "text": "Save", "accelerator": "CmdOrCtrl+S", "icon": image},
                 {"kind": "separator"},
                 {"id": "wrap", "text": "Wrap lines", "kind": "check", "checked": True}]},
             {"id": "help", "text": "Help", "enabled": False}]
    status, menu = invoke(devtools, "menu.create", {"items": items})
    assert status == "ok", menu
    assert invoke(devtools, "menu.list_items", {"rid": menu}) == ("ok", [
        {"id": "file", "kind": "submenu", "text": "File", "enabled": True, "icon": None, "items": [
            {"id": "save", "kind": "plain", "text": "Save", "enabled": True, "accelerator": "Ctrl+S",
             "icon": {"width": 2, "height": 1}},
            {"id": None, "kind": "separator"},
            {"id": "wrap", "kind": "check", "text": "Wrap lines", "enabled": True, "checked": True,
             "accelerator": None, "icon": None}]},
        {"id": "help", "kind": "plain", "text": "Help", "enabled": False, "accelerator": None, "icon": None}])
    assert invoke(devtools, "menu.set_item_checked", {"rid": menu, "item": "wrap", "checked": False}) == ("ok", None)
    assert invoke(devtools, "menu.item_checked", {"rid": menu, "item": "wrap"}) == ("ok", False)
    assert invoke(devtools, "menu.set_item_text", {"rid": menu, "item": "help", "text": "About"}) == ("ok", None)
    assert invoke(devtools, "menu.item_text", {"rid": menu, "item": "help"}) == ("ok", "About")

    _, plain = invoke(devtools, "webview.size")
    assert invoke(devtools, "menu.install_for_window", {"rid": menu}) == ("ok", None)
    wait_for(lambda: invoke(devtools, "webview.size")[1]["height"] < plain["height"], 10,
             message="the menu bar to take room from the web view")
    assert invoke(devtools, "menu.install_for_window", {"rid": None}) == ("ok", None)
    wait_for(lambda: invoke(devtools, "webview.size")[1] == plain, 10, message="the menu bar to go")

    # A popup in the main window, closed again with Escape.
    known = set(desktop.windows_of(app.pid)) | {app.window()}
    assert invoke(devtools, "menu.pop_up", {"rid": menu, "position": {"x": 40, "y": 40}}) == ("ok", None)
    wait_for(lambda: popups(desktop, app, known), 10, message="the popup menu")
    desktop.x("xdotool", "key", "Escape")
    wait_for(lambda: not popups(desktop, app, known), 10, message="the popup menu to close")

    # tray: a real tray icon beside the program's own, found, changed and removed; the program's
    # icon stays throughout.
    before = wait_for(lambda: tray_icons(desktop, app), 20, message="the program's own tray icon")
    status, tray = invoke(devtools, "tray.create", {"id": "page-tray", "icon": image, "tooltip": "Page tray",
                                                    "menu": menu})
    assert status == "ok", tray
    assert invoke(devtools, "tray.find", {"id": "page-tray"}) == ("ok", tray)
    added = wait_for(lambda: tray_icons(desktop, app) - before, 20, message="the page's tray icon")
    assert len(added) == 1
    status, rect = wait_for(lambda: (r := invoke(devtools, "tray.rect", {"rid": tray}))[1] and r, 10,
                            message="the tray icon's place")
    assert status == "ok" and rect["size"]["width"] > 0
    assert invoke(devtools, "tray.set_tooltip", {"rid": tray, "tooltip": "Changed"}) == ("ok", None)
    assert invoke(devtools, "tray.set_visible", {"rid": tray, "visible": False}) == ("ok", None)
    wait_for(lambda: tray_icons(desktop, app) == before, 10, message="the hidden tray icon to go")
    assert invoke(devtools, "tray.set_visible", {"rid": tray, "visible": True}) == ("ok", None)
    wait_for(lambda: len(tray_icons(desktop, app) - before) == 1, 10, message="the tray icon shown again")
    assert invoke(devtools, "tray.remove", {"rid": tray}) == ("ok", None)
    wait_for(lambda: tray_icons(desktop, app) == before, 10, message="the removed tray icon to go")
    assert invoke(devtools, "tray.find", {"id": "page-tray"}) == ("ok", None)

    # resources: closing frees one resource; a closed id is unknown afterwards.
    assert invoke(devtools, "resources.close", {"rid": image}) == ("ok", None)
    assert invoke(devtools, "image.size", {"rid": image}) == ("error", f"image.size: resource {image} not found")
    assert app.proc.poll() is None


def test_tray_clicks_and_menu_picks_reach_the_page(launch, platform, desktop):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    before = wait_for(lambda: tray_icons(desktop, app), 20, message="the program's own tray icon")
    status, ids = run(devtools, """
        window.__events = [];
        const menu = await b.invoke('menu.create', {
            items: [{id: 'mute', text: 'Mute', kind: 'check'}],
            handler: (e) => window.__events.push(['menu', e])});
        const tray = await b.invoke('tray.create', {
            menu, tooltip: 'Page tray', handler: (e) => window.__events.push(['tray', e])});
        return {menu, tray};""")
    assert status == "ok", ids
    icon = next(iter(wait_for(lambda: tray_icons(desktop, app) - before, 20, message="the page's tray icon")))
    known = set(desktop.windows_of(app.pid))

    # A left click is a tray event, and opens the tray icon's menu; picking its check item flips it.
    _, _, width, height = desktop.geometry(icon)
    desktop.x("xdotool", "mousemove", "--window", str(icon), str(width // 2), str(height // 2), "click", "1")
    menu_window = next(iter(wait_for(lambda: popups(desktop, app, known), 10, message="the tray icon's menu")))
    x, y, width, height = desktop.geometry(menu_window)
    desktop.x("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1")

    def events():
        _, got = devtools.evaluate("window.__events", await_promise=False)
        return got if got and len(got) >= 2 else None
    got = wait_for(events, 10, message="the tray and menu events")
    tray_event = next(e for kind, e in got if kind == "tray")
    assert tray_event["rid"] == ids["tray"] and tray_event["type"] == "Click" and tray_event["button"] == "Left"
    assert ["menu", {"rid": ids["menu"], "item": "mute", "checked": True}] in got
    assert invoke(devtools, "menu.item_checked", {"rid": ids["menu"], "item": "mute"}) == ("ok", True)


def test_a_page_cannot_touch_another_pages_resource_ids(launch, platform, desktop):
    platform.up()
    app = launch()
    devtools = open_page(app, LIVE_URL)
    before = wait_for(lambda: tray_icons(desktop, app), 20, message="the program's own tray icon")

    status, ids = run(devtools, """
        const image = await b.invoke('image.create', {width: 1, height: 1, rgba: [0, 0, 255, 255]});
        const menu = await b.invoke('menu.create', {items: [{id: 'a', text: 'A'}]});
        const tray = await b.invoke('tray.create', {id: 'mine', icon: image, menu});
        await b.invoke('menu.install_for_window', {rid: menu});
        window.__old_document = true;
        return {image, menu, tray};""")
    assert status == "ok", ids
    wait_for(lambda: tray_icons(desktop, app) - before, 20, message="the page's tray icon")
    # A made-up id, and an id of the wrong kind, are refused.
    assert invoke(devtools, "resources.close", {"rid": 999999}) == ("error", "resources.close: resource 999999 not found")
    assert invoke(devtools, "image.size", {"rid": ids["menu"]}) == (
        "error", f"image.size: resource {ids['menu']} is a menu, not an image")

    # Moving within the document (fragment, history entry) keeps the page and its ids.
    assert devtools.evaluate("location.hash = '#elsewhere'; history.pushState({}, '', '/chat/2'); true",
                             await_promise=False) == ("ok", True)
    assert invoke(devtools, "image.size", {"rid": ids["image"]}) == ("ok", {"width": 1, "height": 1})
    assert invoke(devtools, "tray.find", {"id": "mine"}) == ("ok", ids["tray"])

    # The next document in the web view is another page: the ids made before are gone, and so
    # are the tray icon and the menu bar.
    _, with_bar = invoke(devtools, "webview.size")
    devtools.navigate(LIVE_URL)
    wait_for(lambda: devtools.evaluate(f"!window.__old_document && document.readyState === 'complete' && "
                                       f"typeof {BRIDGE}", await_promise=False) == ("ok", "object"),
             30, interval=0.2, message="the new document")
    wait_for(lambda: tray_icons(desktop, app) == before, 10, message="the old page's tray icon to go")
    wait_for(lambda: invoke(devtools, "webview.size")[1]["height"] > with_bar["height"], 10,
             message="the old page's menu bar to go")
    for command, rid in [("image.size", ids["image"]), ("menu.list_items", ids["menu"]),
                         ("tray.set_tooltip", ids["tray"]), ("resources.close", ids["image"]),
                         ("resources.close", ids["menu"]), ("resources.close", ids["tray"])]:
        args = {"rid": rid, "tooltip": "x"} if command == "tray.set_tooltip" else {"rid": rid}
        assert invoke(devtools, command, args) == ("error", f"{command}: resource {rid} not found"), command
    assert invoke(devtools, "tray.find", {"id": "mine"}) == ("ok", None)

    # A page of another permitted origin has its own ids, which the live page cannot reach either.
    other = open_page(app, "https://other.quillomar.ai/")
    status, image = invoke(other, "image.create", {"width": 1, "height": 1, "rgba": [1, 2, 3, 4]})
    assert status == "ok" and image not in ids.values()
    devtools = open_page(app, LIVE_URL)
    assert invoke(devtools, "image.size", {"rid": image}) == ("error", f"image.size: resource {image} not found")
    assert app.proc.poll() is None
