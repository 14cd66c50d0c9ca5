// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <memory>

using Display = struct _XDisplay;

// The X connection the typing engine talks through: Qt's own when the app runs on xcb, else one
// opened here and closed with this object (tests, offscreen). Made once by the composition root
// (after the application object) and shared by the parts of the live environment. Main thread only.
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    // nullptr when no X display can be reached.
    Display* display() const { return m_display; }
    // True when display() was opened here rather than borrowed from Qt.
    bool isOwnConnection() const { return m_own; }
    bool hasXTest() const { return m_xtest; }
    bool hasXkb() const { return m_xkb; }
    // Reads and drops events queued on our own connection (keymap notifications pile up otherwise).
    void drainEvents();

private:
    Display* m_display = nullptr;
    bool m_own = false;
    bool m_xtest = false;
    bool m_xkb = false;
};

// Routes X errors raised while it lives (and synced by it) to a counter instead of the default
// handler, which would end the process. Xlib's error handler is process-wide and takes no
// context, so the innermost live trap is the one that counts.
class XErrorTrap
{
public:
    explicit XErrorTrap(Display* display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits for the server to process everything sent so far; true when no error came back.
    bool sync();
    // Called by the error handler while this is the innermost trap.
    void noteError() { ++m_errors; }

private:
    Display* m_display;
    int (*m_previous)(Display*, void*);
    XErrorTrap* m_outer;
    int m_errors = 0;
};
