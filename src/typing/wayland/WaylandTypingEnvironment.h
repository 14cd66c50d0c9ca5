// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QString>

#include <functional>
#include <memory>

class WaylandConnection;

namespace WaylandAccess {
// Why a delivery cannot reach the focused window on this compositor, as a short sentence for the
// user; empty when it can. Paste mode also needs the clipboard protocol.
QString accessProblem(const WaylandConnection* connection, bool paste);
} // namespace WaylandAccess

// The typing environment on a wlroots compositor: keystrokes through a virtual keyboard, the
// clipboard through data control, boot-time waits. `notice` shows why typing is impossible when
// access is asked for; `settings` reads the typing preferences (the defaults when empty).
// Needs a QGuiApplication.
TypingEnvironment makeWaylandTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                               std::function<void(const QString&)> notice,
                                               std::function<TypingSettings()> settings = {});

// The clipboard a paste borrows over the data-control protocol, for any compositor that offers
// it (KWin too). Needs a QGuiApplication.
std::shared_ptr<TextPasteboard>
makeDataControlPasteboard(std::shared_ptr<WaylandConnection> connection);
