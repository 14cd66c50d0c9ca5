#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
"""What a screen reader gets from one process over AT-SPI.

atspi_tree.py PID list OUT   Writes every object of the process's tree to OUT, one a line
                             (indented role, name, description, states), and prints each
                             problem a screen reader user would meet: a control (or anything
                             that takes the keyboard) without a name,
                             a role that says nothing ("unknown"), a window read as a filler, a
                             "frame" (which AT-SPI means as a window) inside a window. Exit
                             status 1 when there is any.
atspi_tree.py PID focus      Prints the focused object as ROLE|NAME|WINDOW-ROLE|WINDOW-NAME.
atspi_tree.py PID windows    Prints each showing window as ROLE|NAME.
atspi_tree.py PID items LIST Prints the items of the list named LIST in the active window, joined
                             by "|", a selected one marked with "*".
atspi_tree.py PID showing ROLE NAME
                             Prints the description of the showing object with that role and
                             name, or exits 1 when none shows.
atspi_tree.py PID menu OUT NAME COMMAND...
                             Runs COMMAND (keys that open or move in a popup menu), waits for
                             the focus to land on an item of a menu named NAME (any menu when
                             NAME is empty), and lists that menu as `list` does. Popup menus are no child of the application: a screen reader
                             meets them through the focus.

The process must be an AT-SPI application already; this waits up to 10 s for it to appear.
"""
import sys
import time

import pyatspi

# Roles a user operates or moves through, and windows: each must be named.
CONTROLS = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "entry", "spin button", "slider", "scroll bar", "list", "list box",
    "list item", "table", "tree", "tree table", "table cell", "menu", "popup menu", "menu item",
    "check menu item", "radio menu item", "page tab", "page tab list", "link", "tool bar",
    "menu bar", "frame", "dialog", "window", "alert", "notification", "info bar",
}
WINDOWS = {"frame", "dialog", "window", "alert", "menu"}


def application(pid):
    deadline = time.monotonic() + 10
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:  # an application that went away while we asked
                pass
        if time.monotonic() > deadline:
            sys.exit(f"atspi_tree: no AT-SPI application with pid {pid}")
        time.sleep(0.2)


def states(obj):
    return {pyatspi.stateToString(s) for s in obj.getState().getStates()}


def children(obj):
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield child


def walk(obj, depth=0, window=None):
    """Yields (object, depth, the window it is in) for obj and everything under it."""
    yield obj, depth, window
    for child in children(obj):
        inner = window
        if depth == 0:
            inner = child  # the application's children are its windows
        yield from walk(child, depth + 1, inner)


def problems_of(obj, depth, role, name):
    found = []
    if role not in CONTROLS and "focusable" in states(obj) and not name.strip():
        found.append("takes the keyboard without a name")
    if role == "unknown":
        found.append("role 'unknown'")
    if depth == 1 and role == "filler":
        found.append("a window read as a filler")
    if depth > 1 and role == "frame":
        found.append("a 'frame' (a window to AT-SPI) inside a window")
    if role in CONTROLS and not name.strip():
        found.append("no name")
    return found


def list_tree(app, out_path):
    problems = 0
    with open(out_path, "w", encoding="utf-8") as out:
        for obj, depth, window in walk(app):
            role, name, description = obj.getRoleName(), obj.name or "", obj.description or ""
            flags = sorted(states(obj) & {"showing", "focused", "focusable"})
            line = f"{'  ' * depth}{role} {name!r} {description!r} {' '.join(flags)}"
            out.write(line + "\n")
            for problem in problems_of(obj, depth, role, name):
                problems += 1
                where = f"{window.getRoleName()} {window.name!r}" if window else "application"
                print(f"{problem}: {role} {name!r} in {where}")
    return problems


def focused(app):
    for obj, depth, window in walk(app):
        if depth > 0 and "focused" in states(obj) and window is not None \
                and "active" in states(window):
            return f"{obj.getRoleName()}|{obj.name}|{window.getRoleName()}|{window.name}"
    return ""


def list_menu(app, out_path, name, command):
    import subprocess
    from gi.repository import GLib

    found = []

    def on_focus(event):
        if event.detail1 and event.source.getRoleName() in ("menu item", "check menu item") \
                and (not name or (event.source.parent and event.source.parent.name == name)):
            found.append(event.source)
            GLib.idle_add(pyatspi.Registry.stop)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    GLib.timeout_add(200, lambda: subprocess.run(command) and False)
    GLib.timeout_add(5000, lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    if not found:
        sys.exit("atspi_tree: no menu item took the focus")
    menu = found[0].parent
    return list_tree(menu, out_path)


def main():
    pid, command = int(sys.argv[1]), sys.argv[2]
    app = application(pid)
    if command == "list":
        sys.exit(1 if list_tree(app, sys.argv[3]) else 0)
    if command == "menu":
        sys.exit(1 if list_menu(app, sys.argv[3], sys.argv[4], sys.argv[5:]) else 0)
    if command == "items":
        for obj, depth, window in walk(app):
            if window is not None and "active" in states(window) \
                    and obj.getRoleName() == "list" and obj.name == sys.argv[3]:
                print("|".join(item.name + ("*" if "selected" in states(item) else "")
                               for item in children(obj) if item.getRoleName() == "list item"))
                return
        sys.exit(f"atspi_tree: no list {sys.argv[3]!r} in the active window")
    if command == "showing":
        for obj, depth, window in walk(app):
            if obj.getRoleName() == sys.argv[3] and obj.name == sys.argv[4] \
                    and "showing" in states(obj):
                print(obj.description or "")
                return
        sys.exit(1)
    if command == "focus":
        print(focused(app))
    elif command == "windows":
        for window in children(app):
            if "showing" in states(window):
                print(f"{window.getRoleName()}|{window.name}")
    else:
        sys.exit(f"atspi_tree: unknown command {command}")


if __name__ == "__main__":
    main()
