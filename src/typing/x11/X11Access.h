// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include <QString>

#include <functional>

class X11Connection;

// Whether synthetic keystrokes can reach the focused window: an X display is open, it offers
// XTEST, and the session is not a Wayland session (there XTEST reaches only XWayland windows).
// There is nothing to grant on X11; asking for access shows why typing is not possible.
namespace X11Access {
using Notice = std::function<void(const QString& reason)>;

// Why keystrokes cannot be sent, as a short sentence for the user; empty when they can. The
// environment is trusted when there is none, and asking for access hands it to the notice.
QString accessProblem(const X11Connection& connection);
} // namespace X11Access
