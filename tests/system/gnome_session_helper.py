#!/usr/bin/python3
# The GNOME paste test's steps that run as the session's user:
#   ready                 leaves the shell's overview
#   copy                  Ctrl+F, "kao", Enter through mutter's remote desktop
#   answer share|cancel   answers the portal's dialog through AT-SPI
#   wait-window APP ROLE NAME, wait-text APP TEXT   waits for them in sight
# Status 0 when done, 1 when not within its time.
import sys
import time

from gi.repository import Gio, GLib

MUTTER = "org.gnome.Mutter.RemoteDesktop"
ESCAPE, CONTROL, RETURN = 0xFF1B, 0xFFE3, 0xFF0D


def type_keys(strokes):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)

    def call(path, interface, method, args=None, reply=None):
        return bus.call_sync(MUTTER, path, interface, method, args,
                             GLib.VariantType(reply) if reply else None, 0, 5000, None)

    session = call("/org/gnome/Mutter/RemoteDesktop", MUTTER, "CreateSession", None, "(o)").unpack()[0]
    call(session, MUTTER + ".Session", "Start")
    try:
        for stroke in strokes:
            if isinstance(stroke, float):
                time.sleep(stroke)
                continue
            for key in stroke:
                call(session, MUTTER + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, True)))
            for key in reversed(stroke):
                call(session, MUTTER + ".Session", "NotifyKeyboardKeysym", GLib.Variant("(ub)", (key, False)))
            time.sleep(0.03)
    finally:
        call(session, MUTTER + ".Session", "Stop")


def nodes(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def apps(name):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and name in (app.name or ""):
            yield app


def showing(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def active(node):
    import pyatspi
    try:
        return node.getState().contains(pyatspi.STATE_ACTIVE)
    except Exception:
        return False


def until(check, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if check():
                return 0
        except Exception:
            pass
        time.sleep(0.1)
    return 1


def answer(choice):
    import pyatspi

    def once():
        for app in apps("xdg-desktop-portal-gnome"):
            found = list(nodes(app))
            switch = [n for n in found if n.getRoleName() == "check box"]
            share = [n for n in found if n.getRoleName() == "push button" and "Share" in n.name]
            cancel = [n for n in found if n.getRoleName() == "push button" and "Cancel" in n.name]
            if not (switch and share and cancel):
                continue
            if choice == "cancel":
                cancel[0].queryAction().doAction(0)
                return True
            # Share is insensitive until interaction is allowed.
            if not switch[0].getState().contains(pyatspi.STATE_CHECKED):
                switch[0].queryAction().doAction(0)
            elif share[0].getState().contains(pyatspi.STATE_SENSITIVE):
                share[0].queryAction().doAction(0)
                return True
        return False
    return until(once, 20)


def main(args):
    if args[0] == "ready":
        type_keys([(ESCAPE,), (ESCAPE,), 0.3])
        return 0
    if args[0] == "copy":
        type_keys([(CONTROL, ord("f")), 0.2, (ord("k"),), (ord("a"),), (ord("o"),), 0.3, (RETURN,)])
        return 0
    if args[0] == "answer":
        return answer(args[1])
    if args[0] == "wait-window":
        app, role, name = args[1:4]
        # Active: the keys typed next go to it.
        return until(lambda: any(n.getRoleName() == role and n.name == name and active(n)
                                 for a in apps(app) for n in nodes(a)), 20)
    if args[0] == "wait-text":
        app, text = args[1:3]
        return until(lambda: any(text in (n.name or "") and showing(n)
                                 for a in apps(app) for n in nodes(a)), 20)
    return 2


sys.exit(main(sys.argv[1:]))
