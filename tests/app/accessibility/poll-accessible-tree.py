#!/usr/bin/python3
"""Reads the whole accessible tree over AT-SPI, again and again, as a screen reader does: every node's
name, description, role, state, text and children, and every cell of every table; it listens to every
event and reads what each one was about before the next walk. Objects that vanish while they are read are
skipped. Prints "pass N" after each whole walk; once stdin closes, the number of nodes read and every
distinct text, one per line, for the caller to check, then "unnamed: ROLE PATH" for each shown element
that can take the focus and has no name: a screen reader announces it by its kind alone.

With --labels MS it also reads every showing label it has met, about every MS milliseconds between the
walks, as a reader that follows status lines does: the label's name, text, state and relations."""
import argparse
import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

ACCESSIBLE = 'org.a11y.atspi.Accessible'
PROPERTIES = 'org.freedesktop.DBus.Properties'
TEXT = 'org.a11y.atspi.Text'
TABLE = 'org.a11y.atspi.Table'

arguments = argparse.ArgumentParser()
arguments.add_argument('--labels', type=int, metavar='MS', help='read every showing label this often')
options = arguments.parse_args()

ROLE_LABEL = 29  # AtspiRole ATSPI_ROLE_LABEL
STATE_FOCUSABLE = 11  # AtspiStateType ATSPI_STATE_FOCUSABLE
STATE_SHOWING = 25  # AtspiStateType ATSPI_STATE_SHOWING

loop = dbus.mainloop.glib.DBusGMainLoop()
session = dbus.SessionBus(mainloop=loop)
address = session.get_object('org.a11y.Bus', '/org/a11y/bus').GetAddress(dbus_interface='org.a11y.Bus')
bus = dbus.bus.BusConnection(str(address), mainloop=loop)
# Listening to every object, window and focus event, as a screen reader does, makes the program send
# them all: the bridge does its work for each change only when someone listens.
registry = bus.get_object('org.a11y.atspi.Registry', '/org/a11y/atspi/registry', introspect=False)
for event in ('object:', 'window:', 'focus:'):
    registry.RegisterEvent(event, dbus.Array([], signature='s'), '', dbus_interface='org.a11y.atspi.Registry')
texts = set()
nodes = 0
# The showing labels met in the walks, as (bus name, path).
labels = set()
# Shown, focusable elements without a name, as "ROLE PATH".
unnamed = set()


def showing(states):
    return bool(int(states[0]) & (1 << STATE_SHOWING))


def focusable(states):
    return bool(int(states[0]) & (1 << STATE_FOCUSABLE))


def read(name, path, depth):
    global nodes
    if depth > 64:
        return
    node = bus.get_object(name, path, introspect=False)
    try:
        own_name = str(node.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES))
        texts.add(own_name)
        texts.add(str(node.Get(ACCESSIBLE, 'Description', dbus_interface=PROPERTIES)))
        role = node.GetRole(dbus_interface=ACCESSIBLE)
        states = node.GetState(dbus_interface=ACCESSIBLE)
        if showing(states) and focusable(states) and not own_name.strip():
            unnamed.add(str(node.GetRoleName(dbus_interface=ACCESSIBLE)) + ' ' + str(path))
        if options.labels and role == ROLE_LABEL and showing(states):
            labels.add((name, path))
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


# What events were about, read before the next walk; a flood of events about one object reads it once.
sources = set()


def note_source(*arguments, sender=None, path=None):
    sources.add((str(sender), str(path)))
    for argument in arguments:
        if isinstance(argument, dbus.Struct) and len(argument) == 2 and isinstance(argument[1], dbus.ObjectPath):
            sources.add((str(argument[0]), str(argument[1])))


for interface in ('org.a11y.atspi.Event.Object', 'org.a11y.atspi.Event.Window', 'org.a11y.atspi.Event.Focus'):
    bus.add_signal_receiver(note_source, dbus_interface=interface, sender_keyword='sender', path_keyword='path')

passes = 0


def walk():
    global passes
    while sources:
        name, path = sources.pop()
        read(name, path, 64)  # the object alone, as a reader does on an event
    read('org.a11y.atspi.Registry', '/org/a11y/atspi/accessible/root', 0)
    passes += 1
    print('pass', passes, flush=True)
    return True


def read_labels():
    for name, path in list(labels):
        node = bus.get_object(name, path, introspect=False)
        try:
            texts.add(str(node.Get(ACCESSIBLE, 'Name', dbus_interface=PROPERTIES)))
            texts.add(str(node.GetText(0, -1, dbus_interface=TEXT)))
            node.GetRelationSet(dbus_interface=ACCESSIBLE)
            if not showing(node.GetState(dbus_interface=ACCESSIBLE)):
                labels.discard((name, path))
        except dbus.DBusException:
            labels.discard((name, path))  # gone
    return True


def finish(*_):
    loop_.quit()
    return False


loop_ = GLib.MainLoop()
GLib.idle_add(walk)
if options.labels:
    GLib.timeout_add(options.labels, read_labels)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_HUP | GLib.IO_IN, finish)
loop_.run()
print(nodes)
for text in sorted(texts):
    print(text.replace('\n', ' '))
for element in sorted(unnamed):
    print('unnamed:', element)
