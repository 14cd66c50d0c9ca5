// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppRoot.h"

#include <QString>

#include <functional>
#include <memory>

class WaylandConnection;

// Whether this Wayland session is GNOME's: the desktop says so, or the compositor offers no
// virtual keyboard and the session is mutter's.
bool isGnomeSession(const WaylandConnection* connection);

// The backends of a GNOME session: keysyms through the RemoteDesktop portal (consent asked at
// launch after the hot keys, never in a test launch, then kept with the restore token in the
// preferences), the clipboard through the Clipboard portal on that session where GNOME offers it,
// hot keys through the GlobalShortcuts portal when the desktop offers it. `notice` shows why
// keystrokes cannot be sent: while consent is pending, when it is refused, when the session ends.
PlatformBackends gnomeBackends(std::shared_ptr<WaylandConnection> connection,
                               std::function<void(const QString& reason)> notice);
