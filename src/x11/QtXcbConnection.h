// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QGuiApplication>
#include <xcb/xcb.h>

// Qt's own xcb connection and the root window of its first screen; {nullptr, 0} when the
// application does not run on X11. The X11 adapters share Qt's connection so their grabs and
// requests are ordered with Qt's own.
struct QtXcbConnection
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    static QtXcbConnection get()
    {
        auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return {};
        xcb_connection_t* connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (!screen)
            return {};
        return {connection, screen->root};
    }
};
