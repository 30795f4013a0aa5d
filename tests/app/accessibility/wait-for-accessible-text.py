#!/usr/bin/python3
"""Waits until a showing element of the program with process id PID has a name or text that holds TEXT,
read over AT-SPI as a screen reader reads it, and exits with 0; with 1 once the program has ended or
SECONDS have passed without it. Looks again about every 0.2 s: while the program starts, it may not be on
the bus yet."""
import sys
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'
TEXT = 'org.a11y.atspi.Text'
STATE_SHOWING = 25  # AtspiStateType ATSPI_STATE_SHOWING

if len(sys.argv) != 4:
    print('usage: wait-for-accessible-text.py PID TEXT SECONDS', file=sys.stderr)
    sys.exit(2)
pid = int(sys.argv[1])
wanted = sys.argv[2]
deadline = time.monotonic() + float(sys.argv[3])

session = dbus.SessionBus()
address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
bus = dbus.bus.BusConnection(str(address))
daemon = bus.get_object('org.freedesktop.DBus', '/org/freedesktop/DBus', introspect=False)


def shows(name, path, depth):
    if depth > 64:
        return False
    node = bus.get_object(name, path, introspect=False)
    states = node.GetState(dbus_interface=ACCESSIBLE)
    if not int(states[0]) & (1 << STATE_SHOWING):
        return False
    if wanted in str(node.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES)):
        return True
    if TEXT in node.GetInterfaces(dbus_interface=ACCESSIBLE) and wanted in str(
            node.GetText(0, -1, dbus_interface=TEXT)):
        return True
    count = int(node.Get(ACCESSIBLE, 'ChildCount', dbus_interface=PROPERTIES))
    for index in range(count):
        child_name, child_path = node.GetChildAtIndex(index, dbus_interface=ACCESSIBLE)
        if shows(child_name, child_path, depth + 1):
            return True
    return False


def program_shows():
    root = bus.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root', introspect=False)
    for index in range(int(root.Get(ACCESSIBLE, 'ChildCount', dbus_interface=PROPERTIES))):
        name, path = root.GetChildAtIndex(index, dbus_interface=ACCESSIBLE)
        if int(daemon.GetConnectionUnixProcessID(name, dbus_interface='org.freedesktop.DBus')) != pid:
            continue
        # The application's own children are its windows, each shown or not.
        application = bus.get_object(name, path, introspect=False)
        for window in range(int(application.Get(ACCESSIBLE, 'ChildCount', dbus_interface=PROPERTIES))):
            child_name, child_path = application.GetChildAtIndex(window, dbus_interface=ACCESSIBLE)
            if shows(child_name, child_path, 1):
                return True
    return False


def running():
    try:
        with open('/proc/%d/stat' % pid) as stat:
            return stat.read().rsplit(')', 1)[1].split()[0] != 'Z'
    except OSError:
        return False


while running() and time.monotonic() < deadline:
    try:
        if program_shows():
            sys.exit(0)
    except dbus.DBusException:
        pass  # gone, or not there yet, while it was read
    time.sleep(0.2)
sys.exit(1)
