// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "picker/WindowActivation.h"

#include <memory>

#include <xcb/xcb.h>

// The active window from the window manager (_NET_ACTIVE_WINDOW, else the input focus), and
// activation through a _NET_ACTIVE_WINDOW request, or by raising and focusing the window when
// no EWMH window manager runs.
class X11WindowActivation final : public WindowActivation
{
public:
    // Over Qt's X connection; nullptr when the application does not run on X11.
    static std::shared_ptr<X11WindowActivation> create();

    X11WindowActivation(xcb_connection_t* connection, xcb_window_t root);

    WindowRef activeWindow() override;
    void activate(WindowRef window) override;

private:
    xcb_atom_t atom(const char* name) const;
    // The single WINDOW value of a property on `window`, or 0.
    xcb_window_t windowProperty(xcb_window_t window, xcb_atom_t property) const;
    bool hasWindowManager() const;

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_atom_t m_activeWindow;
    xcb_atom_t m_supportingCheck;
};
