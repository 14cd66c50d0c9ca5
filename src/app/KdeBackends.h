// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "AppRoot.h"

#include <QString>

#include <functional>
#include <memory>

class WaylandConnection;

// Whether this Wayland session is KDE Plasma's: KWin offers us fake input, or the desktop says
// it is KDE.
bool isKdeSession(const WaylandConnection* connection);

// The backends of a KDE Plasma session: KWin's fake input for the layout's characters with the
// rest pasted through the data-control clipboard, kglobalaccel global shortcuts for the hot keys
// (compositor bindings of the command line when the service is missing). `notice` shows why
// keystrokes cannot be sent.
PlatformBackends kdeBackends(std::shared_ptr<WaylandConnection> connection,
                             std::function<void(const QString& reason)> notice);
