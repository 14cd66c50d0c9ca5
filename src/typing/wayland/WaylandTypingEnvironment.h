// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QString>

#include <functional>
#include <memory>

class PacedSleep;
class WaylandConnection;

namespace WaylandAccess {
// Why a delivery cannot reach the focused window on this compositor, as a short sentence for the
// user; empty when it can. Paste mode also needs the clipboard protocol.
QString accessProblem(const WaylandConnection* connection, bool paste);
} // namespace WaylandAccess

// The typing environment on a Wayland compositor: keystrokes through a virtual keyboard, the
// clipboard through data control, boot-time waits. `notice` shows why typing is impossible when
// access is asked for; `settings` reads the typing preferences (the defaults when empty).
// Needs a QGuiApplication.
TypingEnvironment makeWaylandTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                               std::function<void(const QString&)> notice,
                                               std::function<TypingSettings()> settings = {});

// The same around another poster (made over the environment's pacing) and another access check:
// for compositors that offer a keyboard of their own kind.
TypingEnvironment makeWaylandTypingEnvironment(
    std::shared_ptr<WaylandConnection> connection,
    const std::function<std::shared_ptr<KeystrokePosting>(std::shared_ptr<PacedSleep>)>& makePoster,
    std::function<QString(const WaylandConnection*, bool paste)> accessProblem,
    std::function<void(const QString&)> notice, std::function<TypingSettings()> settings);

// The live prepare on Wayland, where nobody can read the keys held elsewhere: waits until no
// window of ours has the keyboard (checking every 0.02 s, at most 75 times, the first check at
// once; so a snippet picked in our picker goes to the window that had the keyboard before),
// then 0.15 s more. Cancellation ends every wait at once.
void waitForFocusElsewhere(CancellationPtr cancellation, TypingEnvironment::Done done);
