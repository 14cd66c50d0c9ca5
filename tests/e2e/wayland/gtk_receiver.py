#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# A GTK 3 Wayland window with one text view that mirrors its text into OUT (replaced whole on
# every change) and creates OUT.focused while it has the keyboard focus.
# Usage: gtk_receiver.py OUT
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402

out = sys.argv[1]


def mirror(buffer):
    start, end = buffer.get_bounds()
    with open(out + ".tmp", "w", encoding="utf-8") as f:
        f.write(buffer.get_text(start, end, True))
    os.replace(out + ".tmp", out)


def focus_in(*_):
    open(out + ".focused", "w").close()


def focus_out(*_):
    if os.path.exists(out + ".focused"):
        os.remove(out + ".focused")


window = Gtk.Window(title="Keyloom GTK receiver")
window.set_default_size(640, 400)
view = Gtk.TextView()
view.get_buffer().connect("changed", mirror)
window.add(view)
window.connect("focus-in-event", focus_in)
window.connect("focus-out-event", focus_out)
window.connect("destroy", Gtk.main_quit)
mirror(view.get_buffer())
window.show_all()
view.grab_focus()
Gtk.main()
