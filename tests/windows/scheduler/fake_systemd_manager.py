#!/usr/bin/python3
# A stand-in for the user's service manager (org.freedesktop.systemd1) on the test's
# private session bus: exactly the calls that the scheduler's user manager makes (Reload,
# EnableUnitFiles, DisableUnitFiles, StartUnit, StopUnit, GetUnitFileState, LoadUnit, and
# Get of a unit's ActiveState and of a service's ExecMainStatus). It knows the units of
# argv[1] (JSON: name -> {"file": state, "active": state, "status": exit status}); a call
# about another unit answers systemd's error. Writes "ready" once it owns its name and
# "CALL MEMBER ARGUMENTS" (the arguments as JSON) for each call, flushed before it answers.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

NAME = "org.freedesktop.systemd1"
MANAGER = "org.freedesktop.systemd1.Manager"
UNIT = "org.freedesktop.systemd1.Unit"
SERVICE = "org.freedesktop.systemd1.Service"
PROPERTIES = "org.freedesktop.DBus.Properties"
ROOT = "/org/freedesktop/systemd1"

units = json.loads(sys.argv[1])


def say(member, *arguments):
    sys.stdout.write("CALL %s %s\n" % (member, json.dumps([plain(a) for a in arguments])))
    sys.stdout.flush()


def plain(value):
    if isinstance(value, (list, dbus.Array)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return str(value)


def unit_path(name):
    return ROOT + "/unit/" + "".join(c if c.isalnum() else "_%02x" % ord(c) for c in name)


def known(name):
    if name not in units:
        raise dbus.exceptions.DBusException("Unit %s not found." % name, name="org.freedesktop.systemd1.NoSuchUnit")
    return units[name]


class Unit(dbus.service.Object):
    def __init__(self, bus, name):
        super().__init__(bus, unit_path(name))
        self.name = name

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        say("Get", self.name, interface, prop)
        state = units[self.name]
        if interface == UNIT and prop == "ActiveState":
            return dbus.String(state["active"])
        if interface == SERVICE and prop == "ExecMainStatus":
            return dbus.Int32(state["status"])
        raise dbus.exceptions.DBusException("Unknown property " + prop,
                                            name="org.freedesktop.DBus.Error.UnknownProperty")


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.loaded = {}

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Reload(self):
        say("Reload")

    @dbus.service.method(MANAGER, in_signature="asbb", out_signature="ba(sss)")
    def EnableUnitFiles(self, files, runtime, force):
        say("EnableUnitFiles", files, runtime, force)
        for name in files:
            known(name)["file"] = "enabled"
        return True, dbus.Array([], signature="(sss)")

    @dbus.service.method(MANAGER, in_signature="asb", out_signature="a(sss)")
    def DisableUnitFiles(self, files, runtime):
        say("DisableUnitFiles", files, runtime)
        for name in files:
            known(name)["file"] = "disabled"
        return dbus.Array([], signature="(sss)")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StartUnit(self, name, mode):
        say("StartUnit", name, mode)
        known(name)["active"] = "active"
        return dbus.ObjectPath(ROOT + "/job/1")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StopUnit(self, name, mode):
        say("StopUnit", name, mode)
        known(name)["active"] = "inactive"
        return dbus.ObjectPath(ROOT + "/job/2")

    @dbus.service.method(MANAGER, in_signature="s", out_signature="s")
    def GetUnitFileState(self, name):
        say("GetUnitFileState", name)
        if name not in units:
            raise dbus.exceptions.DBusException("No such file or directory",
                                                name="org.freedesktop.DBus.Error.FileNotFound")
        return units[name]["file"]

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o")
    def LoadUnit(self, name):
        say("LoadUnit", name)
        known(name)
        if name not in self.loaded:
            self.loaded[name] = Unit(self.bus, name)
        return dbus.ObjectPath(unit_path(name))


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
session = dbus.SessionBus()
manager = Manager(session)
owned = dbus.service.BusName(NAME, session)
sys.stdout.write("ready\n")
sys.stdout.flush()
GLib.MainLoop().run()
