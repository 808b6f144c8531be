#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for the desktop portal's global shortcuts on the session bus: owns
org.freedesktop.portal.Desktop with org.freedesktop.portal.GlobalShortcuts (CreateSession,
BindShortcuts, the Activated signal; each request answered by a Response signal on its request
object) and org.freedesktop.host.portal.Registry (Register). Prints "ready" once it owns the name,
then one line for each call ("register APP_ID", "create", "bind ID TRIGGER DESCRIPTION", "close") and
for each answer sent ("response CODE").
Lines on standard input: "activate" sends Activated for the bound shortcut of the last session.

usage: shortcuts_portal.py accept|cancel   (what the user does in the desktop's dialog)
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
REGISTRY = "org.freedesktop.host.portal.Registry"


def sender_part(sender):
    return sender.lstrip(":").replace(".", "_")


class Request(dbus.service.Object):
    """One request object: answers once, from the event loop, after the call's reply is on its way."""

    def __init__(self, bus, path, code, results):
        super().__init__(bus, path)
        GLib.idle_add(self._answer, code, results)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass

    def _answer(self, code, results):
        self.Response(dbus.UInt32(code), results)
        print("response", code, flush=True)
        self.remove_from_connection()
        return False


class Session(dbus.service.Object):
    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        print("close", flush=True)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, mode):
        super().__init__(bus, PATH)
        self.bus = bus
        self.mode = mode
        self.session = None
        self.bound = None

    def _request(self, sender, options):
        return f"{PATH}/request/{sender_part(sender)}/{options.get('handle_token', 't')}"

    @dbus.service.method(REGISTRY, in_signature="sa{sv}", out_signature="")
    def Register(self, app_id, options):
        print("register", app_id, flush=True)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender):
        print("create", flush=True)
        path = self._request(sender, options)
        self.session = f"{PATH}/session/{sender_part(sender)}/{options.get('session_handle_token', 's')}"
        Session(self.bus, self.session)
        Request(self.bus, path, 0, {"session_handle": dbus.ObjectPath(self.session)})
        return dbus.ObjectPath(path)

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender):
        for shortcut_id, properties in shortcuts:
            print("bind", shortcut_id, properties.get("preferred_trigger", ""), properties.get("description", ""),
                  flush=True)
        path = self._request(sender, options)
        if self.mode == "accept":
            self.bound = str(shortcuts[0][0])
            bound = dbus.Array([dbus.Struct((shortcut_id, {"description": properties.get("description", ""),
                                                           "trigger_description": "Ctrl+Alt+Q"}),
                                            signature="sa{sv}") for shortcut_id, properties in shortcuts],
                               signature="(sa{sv})")
            Request(self.bus, path, 0, {"shortcuts": bound})
        else:
            Request(self.bus, path, 1, {})
        return dbus.ObjectPath(path)

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    def command(self, line):
        if line == "activate" and self.session and self.bound:
            self.Activated(dbus.ObjectPath(self.session), self.bound, dbus.UInt64(0), dbus.Dictionary({}, "sv"))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    portal = Portal(bus, sys.argv[1])

    def read(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        portal.command(line.strip())
        return True

    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, read)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
