#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Stand-ins for two desktop services on the session bus.

  desktop_services.py portal VALUE [DELAY]
                                     the settings portal (org.freedesktop.portal.Desktop): Read and
                                     ReadOne answer org.freedesktop.appearance color-scheme = VALUE
                                     (a uint32), and no other setting, DELAY seconds after each call
                                     (0 unless given), as a portal that is still starting does. Each
                                     answer is written to standard output as "answered MONOTONIC".
                                     A line "set N" on standard input makes N the value and sends
                                     SettingChanged, then writes "changed MONOTONIC"
  desktop_services.py launcher LOG   a dock's ear for com.canonical.Unity.LauncherEntry: writes each
                                     Update signal as one JSON line to LOG (uri, count, count_visible,
                                     sender, path)
Prints "ready" once it owns its name or listens.
"""
import json
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"


class Portal(dbus.service.Object):
    def __init__(self, bus, value, delay=0.0):
        super().__init__(bus, PORTAL_PATH)
        self.value = dbus.UInt32(value)
        self.delay = delay

    def answer(self, reply, error, make):
        """Answers with make() after the portal's delay."""
        def send():
            try:
                value = make()
            except dbus.exceptions.DBusException as refusal:
                error(refusal)
            else:
                reply(value)
            print(f"answered {time.monotonic()}", flush=True)
            return False
        GLib.timeout_add(int(self.delay * 1000), send)

    def set(self, value):
        self.value = dbus.UInt32(value)
        self.SettingChanged("org.freedesktop.appearance", "color-scheme", dbus.UInt32(value, variant_level=1))

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, namespace, key, value):
        pass

    def lookup(self, namespace, key):
        if (namespace, key) != ("org.freedesktop.appearance", "color-scheme"):
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")
        return self.value

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v", async_callbacks=("reply", "error"))
    def Read(self, namespace, key, reply, error):
        # Read gives the value inside one variant more than ReadOne, as the portal does.
        self.answer(reply, error, lambda: dbus.UInt32(self.lookup(namespace, key), variant_level=2))

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v", async_callbacks=("reply", "error"))
    def ReadOne(self, namespace, key, reply, error):
        self.answer(reply, error, lambda: self.lookup(namespace, key))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    kind, argument = sys.argv[1], sys.argv[2]
    if kind == "portal":
        portal = Portal(bus, int(argument), float(sys.argv[3]) if len(sys.argv) > 3 else 0.0)
        if bus.request_name(PORTAL_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE) != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
            print("name taken", flush=True)
            return 1

        def command(source, condition):
            line = sys.stdin.readline()
            if not line:
                return False
            words = line.split()
            if len(words) == 2 and words[0] == "set":
                portal.set(int(words[1]))
                print(f"changed {time.monotonic()}", flush=True)
            return True
        GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    else:
        def update(uri, properties, sender=None, path=None):
            entry = {"uri": str(uri), "sender": str(sender), "path": str(path),
                     "count": int(properties["count"]) if "count" in properties else None,
                     "count_visible": bool(properties["count-visible"]) if "count-visible" in properties else None}
            with open(argument, "a") as log:
                log.write(json.dumps(entry) + "\n")
        bus.add_signal_receiver(update, signal_name="Update", dbus_interface="com.canonical.Unity.LauncherEntry",
                                sender_keyword="sender", path_keyword="path")
        bus.get_unique_name()  # the match rule is in place once the bus answered
    print("ready", flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
