#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for the desktop portal's proxy resolver on the session bus: owns
org.freedesktop.portal.Desktop and answers org.freedesktop.portal.ProxyResolver.Lookup(uri) with the
one proxy given, writing each asked address as "lookup <uri>", after DELAY seconds (0 unless given):
a portal that is still starting. Prints "ready" once it owns the name.

usage: proxy_portal.py PROXY_URI [DELAY]
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
RESOLVER = "org.freedesktop.portal.ProxyResolver"


class Portal(dbus.service.Object):
    def __init__(self, bus, proxy, delay):
        super().__init__(bus, PATH)
        self.proxy = proxy
        self.delay = delay

    # Answered from the main loop after the delay, so that other calls to the portal meanwhile are
    # answered as a real portal answers them.
    @dbus.service.method(RESOLVER, in_signature="s", out_signature="as", async_callbacks=("reply", "error"))
    def Lookup(self, uri, reply, error):
        print("lookup", uri, flush=True)
        GLib.timeout_add(int(self.delay * 1000), lambda: reply([self.proxy]) and False)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus)
    Portal(bus, sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 0.0)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
