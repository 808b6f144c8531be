#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Stand-ins for the services that say the network is back: NetworkManager on the bus given by
DBUS_SYSTEM_BUS_ADDRESS (owns org.freedesktop.NetworkManager) and the desktop portal's network
monitor on the session bus (owns org.freedesktop.portal.Desktop). For each line on standard input
it sends, "state N": NetworkManager's StateChanged(N); "changed": the portal's
NetworkMonitor.changed(). Prints "ready" once it owns both names and "sent" after each signal.
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib


class NetworkManager(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.NetworkManager", signature="u")
    def StateChanged(self, state):
        pass


class Portal(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.NetworkMonitor", signature="")
    def changed(self):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    system = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    session = dbus.SessionBus()
    names = [dbus.service.BusName("org.freedesktop.NetworkManager", system),
             dbus.service.BusName("org.freedesktop.portal.Desktop", session)]
    manager = NetworkManager(system, "/org/freedesktop/NetworkManager")
    portal = Portal(session, "/org/freedesktop/portal/desktop")
    loop = GLib.MainLoop()

    def on_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        words = line.split()
        if words[:1] == ["state"]:
            manager.StateChanged(dbus.UInt32(int(words[1])))
            system.flush()
        elif words == ["changed"]:
            portal.changed()
            session.flush()
        else:
            return True
        print("sent", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    loop.run()
    del names


if __name__ == "__main__":
    main()
