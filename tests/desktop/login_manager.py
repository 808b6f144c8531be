#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A stand-in for logind on the bus given by DBUS_SYSTEM_BUS_ADDRESS: owns org.freedesktop.login1
and, for each line "wake" on standard input, sends PrepareForSleep(false) from
/org/freedesktop/login1 (a resume), and for "sleep" PrepareForSleep(true). Prints "ready" once it
owns the name and "sent" after each signal.
"""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.login1"
PATH = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"


class Manager(dbus.service.Object):
    @dbus.service.signal(MANAGER, signature="b")
    def PrepareForSleep(self, starting):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName(NAME, bus)
    manager = Manager(bus, PATH)
    loop = GLib.MainLoop()

    def on_line(source, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        if line.strip() in ("wake", "sleep"):
            manager.PrepareForSleep(line.strip() == "sleep")
            bus.flush()
            print("sent", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_line)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
