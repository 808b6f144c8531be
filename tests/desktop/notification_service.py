#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A recording stand-in for the desktop's notification service on the session bus.

Owns org.freedesktop.Notifications, answers Notify with fresh ids, writes every call as one JSON
line to the given file, and on io.quillomar.test.Recorder.Invoke(id, key) acts as a user who
chose that action: ActionInvoked(id, key), then NotificationClosed(id, 2). GetCapabilities lists
"actions", "body", "icon-static" and the extra capabilities given (such as "body-markup"), and is
recorded too. With --answer-delay=MS it answers each Notify that many milliseconds late (a busy
desktop), recording the call when it comes. Prints "ready" once it owns the name.

usage: notification_service.py LOG_FILE [--answer-delay=MS] [CAPABILITY...]
"""
import itertools
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CONTROL = "io.quillomar.test.Recorder"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log_path, extra_capabilities, answer_delay_ms=0):
        super().__init__(bus, PATH)
        self.log_path = log_path
        self.answer_delay_ms = answer_delay_ms
        self.capabilities = ["actions", "body", "icon-static"] + list(extra_capabilities)
        self.ids = itertools.count(1)

    def record(self, **entry):
        with open(self.log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout, reply, error):
        nid = int(replaces_id) or next(self.ids)
        self.record(call="Notify", id=nid, replaces_id=int(replaces_id), app_name=str(app_name),
                    app_icon=str(app_icon), summary=str(summary), body=str(body),
                    actions=[str(a) for a in actions], hints=sorted(str(k) for k in hints.keys()),
                    desktop_entry=str(hints.get("desktop-entry", "")), timeout=int(timeout))
        if self.answer_delay_ms:
            GLib.timeout_add(self.answer_delay_ms, lambda: reply(dbus.UInt32(nid)) and False)
        else:
            reply(dbus.UInt32(nid))

    @dbus.service.method(NAME, in_signature="u")
    def CloseNotification(self, nid):
        self.record(call="CloseNotification", id=int(nid))
        self.NotificationClosed(nid, 3)

    @dbus.service.method(NAME, out_signature="as")
    def GetCapabilities(self):
        self.record(call="GetCapabilities")
        return self.capabilities

    @dbus.service.method(NAME, out_signature="ssss")
    def GetServerInformation(self):
        return ["recorder", "quillomar-tests", "1", "1.2"]

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    @dbus.service.method(CONTROL, in_signature="us")
    def Invoke(self, nid, key):
        self.ActionInvoked(nid, key)
        self.NotificationClosed(nid, 2)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    options = [a for a in sys.argv[2:] if a.startswith("--answer-delay=")]
    capabilities = [a for a in sys.argv[2:] if not a.startswith("--answer-delay=")]
    delay = int(options[-1].split("=", 1)[1]) if options else 0
    recorder = Recorder(bus, sys.argv[1], capabilities, delay)
    reply = bus.request_name(NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    if reply != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
        print("name taken", flush=True)
        return 1
    print("ready", flush=True)
    GLib.MainLoop().run()
    del recorder
    return 0


if __name__ == "__main__":
    sys.exit(main())
