#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A scripted desktop notification service for the tests, on the session bus
# of its environment: it owns org.freedesktop.Notifications and prints each
# Notify call, and each com.canonical.Unity.LauncherEntry Update any program
# broadcasts, as a JSON line on standard output; its own interface
# org.audiotools.TestNotifications lets a test invoke a notice's action as a
# user's click would. It prints {"ready": true} once it owns its name, and
# ends when standard input closes.
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CONTROL = "org.audiotools.TestNotifications"


def plain(value):
    """A D-Bus value as JSON takes it."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, (dbus.Array, list, tuple)):
        return [plain(item) for item in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    return str(value)


def tell(record):
    print(json.dumps(record, ensure_ascii=False), flush=True)


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.last_id += 1
        tell({"call": "Notify", "id": self.last_id, "app_name": str(app_name), "replaces_id": int(replaces_id),
              "app_icon": str(app_icon), "summary": str(summary), "body": str(body), "actions": plain(actions),
              "hints": plain(hints), "expire_timeout": int(expire_timeout)})
        return dbus.UInt32(self.last_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["actions", "body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("scripted", "audiotools tests", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notice):
        self.NotificationClosed(notice, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, notice, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notice, reason):
        pass

    @dbus.service.method(CONTROL, in_signature="us", out_signature="")
    def InvokeAction(self, notice, action):
        self.ActionInvoked(notice, action)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus)
    bus.add_signal_receiver(
        lambda app_uri, properties: tell({"signal": "Update", "app_uri": str(app_uri),
                                          "properties": plain(properties)}),
        dbus_interface="com.canonical.Unity.LauncherEntry", signal_name="Update")
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    GLib.io_add_watch(sys.stdin, GLib.IO_HUP | GLib.IO_IN, lambda *_: loop.quit() or False)
    tell({"ready": True})
    loop.run()
    del name, service


if __name__ == "__main__":
    main()
