// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "DesktopSession.h"

#include <QString>
#include <QStringList>

#include <memory>

// The desktop families Keyloom tells apart.
enum class Desktop { none, x11, wlroots, kde, gnome };

// What the desktop is told by, read without waiting on any other process: Qt's platform, the
// desktop's name, and what the Wayland compositor offered our connection.
struct DesktopProbe
{
    QString platform;             // QGuiApplication::platformName()
    QStringList currentDesktops;  // XDG_CURRENT_DESKTOP, split at ':'
    bool fakeInput = false;       // org_kde_kwin_fake_input: KWin, and it lets us type
    bool virtualKeyboard = false; // zwp_virtual_keyboard_manager_v1: wlroots and others
    bool gtkShell = false;        // gtk_shell1: mutter
};

// The desktop a probe describes: X11 on Qt's xcb platform; on Wayland KDE (fake input offered, or
// the desktop says KDE), GNOME (the desktop says GNOME, or mutter's own protocol without a
// virtual keyboard), else wlroots; none on any other platform (offscreen).
Desktop detectDesktop(const DesktopProbe& probe);

// The session for this process's display, chosen once by detectDesktop. Call after the
// application object exists.
std::unique_ptr<DesktopSession> liveDesktopSession();
