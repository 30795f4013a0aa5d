#!/usr/bin/python3
"""Reads the whole accessible tree over AT-SPI, again and again, as a screen reader does: every node's
name, description, role, state, text and children, and every cell of every table. Objects that vanish
while they are read are skipped. Prints "pass N" after each whole walk; once stdin closes, the number of nodes
read and every distinct text, one per line, for the caller to check."""
import sys
import threading
import time

import dbus

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'
TEXT = 'org.a11y.atspi.Text'
TABLE = 'org.a11y.atspi.Table'

session = dbus.SessionBus()
address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
bus = dbus.bus.BusConnection(str(address))
texts = set()
nodes = 0


def read(name, path, depth):
    global nodes
    if depth > 64:
        return
    node = bus.get_object(name, path, introspect=False)
    try:
        texts.add(str(node.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES)))
        texts.add(str(node.Get(ACCESSIBLE, 'Description', dbus_interface=PROPERTIES)))
        node.GetRole(dbus_interface=ACCESSIBLE)
        node.GetState(dbus_interface=ACCESSIBLE)
        interfaces = node.GetInterfaces(dbus_interface=ACCESSIBLE)
        nodes += 1
        if TEXT in interfaces:
            texts.add(str(node.GetText(0, -1, dbus_interface=TEXT)))
        if TABLE in interfaces:
            rows = int(node.Get(TABLE, 'NRows', dbus_interface=PROPERTIES))
            columns = int(node.Get(TABLE, 'NColumns', dbus_interface=PROPERTIES))
            for row in range(rows):
                for column in range(columns):
                    cell_name, cell_path = node.GetAccessibleAt(row, column, dbus_interface=TABLE)
                    read(cell_name, cell_path, depth + 1)
        # One child at a time, by index, as screen readers walk: the count may be stale by the time a
        # child is asked for.
        count = int(node.Get(ACCESSIBLE, 'ChildCount', dbus_interface=PROPERTIES))
        for index in range(count):
            child_name, child_path = node.GetChildAtIndex(index, dbus_interface=ACCESSIBLE)
            read(child_name, child_path, depth + 1)
    except dbus.DBusException:
        pass  # gone while it was read


done = threading.Event()
threading.Thread(target=lambda: (sys.stdin.read(), done.set()), daemon=True).start()
passes = 0
while not done.is_set():
    read('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root', 0)
    passes += 1
    print('pass', passes, flush=True)
    time.sleep(0.01)  # a breath between walks, as a reader's own work gives
print(nodes)
for text in sorted(texts):
    print(text.replace('\n', ' '))
