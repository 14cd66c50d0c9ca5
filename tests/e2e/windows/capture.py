#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Keyloom developers
"""Saves what the X screen shows of one window, its frame included, as a PNG.

capture.py WINDOW OUT.png   WINDOW is an X window id (decimal or 0x hex), as xdotool prints it.
Prints the saved size as WIDTHxHEIGHT and the mean brightness of its pixels (0 black to 1 white).
"""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11  # noqa: E402


def main():
    wid, out = int(sys.argv[1], 0), sys.argv[2]
    display = GdkX11.X11Display.get_default()
    window = GdkX11.X11Window.foreign_new_for_display(display, wid)
    if window is None:
        sys.exit(f"capture: no window {wid:#x}")
    # The frame's rectangle: the window manager's decoration around the client.
    frame = window.get_frame_extents()
    root = Gdk.get_default_root_window()
    x, y = max(0, frame.x), max(0, frame.y)
    width = min(frame.width, root.get_width() - x)
    height = min(frame.height, root.get_height() - y)
    pixbuf = Gdk.pixbuf_get_from_window(root, x, y, width, height)
    if pixbuf is None:
        sys.exit(f"capture: nothing to read at {x},{y} {width}x{height}")
    pixbuf.savev(out, "png", [], [])
    pixels, channels, stride = pixbuf.get_pixels(), pixbuf.get_n_channels(), pixbuf.get_rowstride()
    total = count = 0
    for y in range(0, height, 4):
        row = y * stride
        for x in range(0, width, 4):
            at = row + x * channels
            total += pixels[at] * 0.2126 + pixels[at + 1] * 0.7152 + pixels[at + 2] * 0.0722
            count += 1
    print(f"{width}x{height} {total / max(count, 1) / 255:.2f}")


if __name__ == "__main__":
    main()
