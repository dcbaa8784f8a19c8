#!/usr/bin/python3
# A stand-in for the Avahi daemon on the test's private bus: exactly the calls that the
# network browser makes (ServiceBrowserPrepare/ServiceBrowserNew, Start, Free,
# ResolveService), with the services of argv[2] (JSON: name, host, address, interfaces,
# removed). argv[1] is the mode:
#   complete  ItemNew for each service (once per interface), ItemRemove for the removed
#             ones, then AllForNow
#   old       a server without ServiceBrowserPrepare: ServiceBrowserNew starts at once and
#             the signals follow its reply, with those of a second browser in between
#   silent    the ItemNew signals but never AllForNow
#   failure   the ItemNew signals, then Failure
#   error     ServiceBrowserPrepare answers an Avahi error
# Writes "ready" once it owns its name, "start PATH" when a browser starts and "free PATH"
# when one is freed, each line flushed before the call is answered.
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVER = "org.freedesktop.Avahi.Server"
SERVER2 = "org.freedesktop.Avahi.Server2"
BROWSER = "org.freedesktop.Avahi.ServiceBrowser"

mode = sys.argv[1]
services = json.loads(sys.argv[2])


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Browser(dbus.service.Object):
    def __init__(self, bus, path, service_type, domain):
        super().__init__(bus, path)
        self.path = path
        self.type = service_type
        self.domain = domain or "local"

    @dbus.service.signal(BROWSER, signature="iisssu")
    def ItemNew(self, interface, protocol, name, service_type, domain, flags):
        pass

    @dbus.service.signal(BROWSER, signature="iisssu")
    def ItemRemove(self, interface, protocol, name, service_type, domain, flags):
        pass

    @dbus.service.signal(BROWSER, signature="")
    def AllForNow(self):
        pass

    @dbus.service.signal(BROWSER, signature="s")
    def Failure(self, error):
        pass

    def announce(self):
        for service in services:
            for interface in service["interfaces"]:
                self.ItemNew(interface, 0, service["name"], self.type, self.domain, 0)
        for service in services:
            if service.get("removed"):
                for interface in service["interfaces"]:
                    self.ItemRemove(interface, 0, service["name"], self.type, self.domain, 0)
        if mode in ("complete", "old"):
            self.AllForNow()
        elif mode == "failure":
            self.Failure("Too many objects")

    @dbus.service.method(BROWSER, in_signature="", out_signature="")
    def Start(self):
        say("start " + self.path)
        self.announce()

    @dbus.service.method(BROWSER, in_signature="", out_signature="")
    def Free(self):
        say("free " + self.path)
        self.remove_from_connection()


class BadState(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.Avahi.BadStateError"


class Server(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/")
        self.bus = bus
        self.count = 0

    def make_browser(self, service_type, domain):
        self.count += 1
        return Browser(self.bus, "/Client1/ServiceBrowser%d" % self.count, service_type, domain)

    @dbus.service.method(SERVER, in_signature="iissu", out_signature="o")
    def ServiceBrowserNew(self, interface, protocol, service_type, domain, flags):
        browser = self.make_browser(service_type, domain)
        other = self.make_browser(service_type, domain)
        say("start " + browser.path)

        def later():
            # Another client's browser: its signals are not this browse's.
            other.ItemNew(1, 0, "someone else's", service_type, "local", 0)
            other.AllForNow()
            browser.announce()
            return False

        GLib.idle_add(later)
        return dbus.ObjectPath(browser.path)

    if mode != "old":

        @dbus.service.method(SERVER2, in_signature="iissu", out_signature="o")
        def ServiceBrowserPrepare(self, interface, protocol, service_type, domain, flags):
            if mode == "error":
                raise BadState("Invalid state")
            return dbus.ObjectPath(self.make_browser(service_type, domain).path)

    @dbus.service.method(SERVER, in_signature="iisssiu", out_signature="iissssisqaayu")
    def ResolveService(self, interface, protocol, name, service_type, domain, aprotocol, flags):
        for service in services:
            if service["name"] == name:
                return (interface, protocol, name, service_type, domain or "local", service["host"], 0,
                        service["address"], dbus.UInt16(445), dbus.Array([], signature="ay"), dbus.UInt32(0))
        raise dbus.DBusException("Timeout reached", name="org.freedesktop.Avahi.TimeoutError")


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[3])
server = Server(bus)
name = dbus.service.BusName("org.freedesktop.Avahi", bus)
say("ready")
GLib.MainLoop().run()
