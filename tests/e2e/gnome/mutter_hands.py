#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
# The user's hands in a headless mutter (muttersession.sh): a session on mutter's own
# RemoteDesktop API that presses keys as the user's keyboard would and reads and sets the
# clipboard as another program. Commands come one per line from FIFO; after each one the line
# "done N" (N counts commands) is appended to FIFO.done, or "done N ERROR" when it failed.
#   keys K...           taps each key (a name, a character, or a chord such as alt+s, ctrl+alt+1)
#   hold MS K           presses chord K, keeps it down MS milliseconds, releases it
#   copy FILE           owns the clipboard with FILE's formats (JSON {"mime": "base64", ...})
#   paste FILE          writes the clipboard's formats to FILE (same JSON); {} when empty
# Usage: mutter_hands.py FIFO
import base64, json, os, sys, threading, time
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib

NAMES = {"Return": 0xff0d, "Tab": 0xff09, "space": 0x20, "Escape": 0xff1b, "Left": 0xff51,
         "Right": 0xff53, "Up": 0xff52, "Down": 0xff54, "shift": 0xffe1, "ctrl": 0xffe3,
         "alt": 0xffe9, "super": 0xffeb}
SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = "org.gnome.Mutter.RemoteDesktop.Session"

bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, iface, method, args=None, fds=None, want_fd=False):
    if want_fd:
        reply, out = bus.call_with_unix_fd_list_sync(SERVICE, path, iface, method, args, None,
                                                     0, -1, fds, None)
        return reply, out
    return bus.call_sync(SERVICE, path, iface, method, args, None, 0, -1, None)


session = call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession").unpack()[0]
served = {}


def on_signal(conn, sender, path, iface, name, params):
    if name == "SelectionTransfer":
        mime, serial = params.unpack()
        reply, fds = call(session, SESSION, "SelectionWrite", GLib.Variant("(u)", (serial,)),
                          want_fd=True)
        fd = fds.get(reply.unpack()[0])
        data = served.get(mime, b"")
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        call(session, SESSION, "SelectionWriteDone", GLib.Variant("(ub)", (serial, True)))
    elif name == "SelectionOwnerChanged":
        types = params.unpack()[0].get("mime-types", [])
        # mutter 43 gives the types as "as", mutter 48 as "(as)".
        if isinstance(types, tuple):
            types = types[0] if types else []
        owner["types"] = list(types)
        owner["ours"] = bool(params.unpack()[0].get("session-is-owner", False))


owner = {"types": [], "ours": False}
bus.signal_subscribe(SERVICE, SESSION, None, session, None, 0, on_signal)
call(session, SESSION, "Start")
call(session, SESSION, "EnableClipboard", GLib.Variant("(a{sv})", ({},)))
time.sleep(0.6)  # a fresh session drops its first key
# Spent on Shift, as Keyloom does.
for state in (True, False):
    call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (0xffe1, state)))


def keysyms(chord):
    return [NAMES[k] if k in NAMES else ord(k) for k in chord.split("+")] if chord != "+" else [ord("+")]


def key(keysym, down):
    call(session, SESSION, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, down)))


def read_selection(mime):
    # mutter refuses a read while the last one's pipe is still open ("Tried to read in
    # parallel"), which a busy machine closes late: asked again for up to 5 s.
    for attempt in range(100):
        try:
            return call(session, SESSION, "SelectionRead", GLib.Variant("(s)", (mime,)),
                        want_fd=True)
        except GLib.Error as e:
            if "LimitsExceeded" not in str(e) or attempt == 99:
                raise
            time.sleep(0.05)


def run(words):
    if words[0] == "keys":
        for chord in words[1:]:
            syms = keysyms(chord)
            for s in syms:
                key(s, True)
            for s in reversed(syms):
                key(s, False)
            time.sleep(0.15)
    elif words[0] == "hold":
        syms = keysyms(words[2])
        for s in syms:
            key(s, True)
        time.sleep(int(words[1]) / 1000)
        for s in reversed(syms):
            key(s, False)
    elif words[0] == "copy":
        formats = json.load(open(words[1]))
        served.clear()
        served.update({m: base64.b64decode(v) for m, v in formats.items()})
        call(session, SESSION, "SetSelection",
             GLib.Variant("(a{sv})", ({"mime-types": GLib.Variant("as", list(served))},)))
    elif words[0] == "paste":
        result = {}
        if not owner["ours"]:
            for mime in owner["types"]:
                reply, fds = read_selection(mime)
                fd = fds.get(reply.unpack()[0])
                os.set_blocking(fd, True)  # mutter 48 hands it out non-blocking
                with os.fdopen(fd, "rb") as f:
                    result[mime] = base64.b64encode(f.read()).decode()
        else:
            result = {m: base64.b64encode(v).decode() for m, v in served.items()}
        json.dump(result, open(words[1], "w"))
    else:
        raise ValueError(words[0])


def commands(fifo):
    count = 0
    while True:
        with open(fifo) as f:
            for line in f:
                words = line.split()
                if not words:
                    continue
                count += 1
                try:
                    GLib.idle_add(lambda w=words, n=count: finish(w, n))
                except Exception as e:  # noqa: BLE001
                    print(e, file=sys.stderr)


def finish(words, n):
    status = ""
    try:
        run(words)
    except Exception as e:  # noqa: BLE001
        status = " ERROR " + str(e).replace("\n", " ")
    with open(sys.argv[1] + ".done", "a") as f:
        f.write("done %d%s\n" % (n, status))
    return False


threading.Thread(target=commands, args=(sys.argv[1],), daemon=True).start()
GLib.MainLoop().run()
