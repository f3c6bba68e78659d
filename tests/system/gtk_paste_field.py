#!/usr/bin/python3
# A GTK 3 window with one entry, a paste target: writes the entry's text to
# the file named by the first argument at each change.
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def changed(entry):
    path = sys.argv[1]
    with open(path + ".new", "w", encoding="utf-8") as out:
        out.write(entry.get_text())
    os.replace(path + ".new", path)


window = Gtk.Window(title="gtk-field")
entry = Gtk.Entry()
entry.connect("changed", changed)
window.add(entry)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
