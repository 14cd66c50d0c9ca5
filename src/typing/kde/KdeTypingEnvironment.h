// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#pragma once

#include "typing/TypingEnvironment.h"

#include <QString>

#include <functional>
#include <memory>

class WaylandConnection;
class KdeKeyboardLayout;

namespace KdeAccess {
// Why a delivery cannot reach the focused window under KWin, as a short sentence for the user;
// empty when it can. Paste mode, and characters the layout lacks, also need the clipboard
// protocol.
QString accessProblem(const WaylandConnection* connection, bool paste);
} // namespace KdeAccess

// The typing environment on KDE Plasma: the layout's characters through KWin's fake input, the
// rest pasted in between (the poster answers canType) through `pasteboard` (the data-control
// clipboard), boot-time waits. `layout` tells the active keyboard layout. Needs a
// QGuiApplication.
TypingEnvironment makeKdeTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                           std::shared_ptr<KdeKeyboardLayout> layout,
                                           std::shared_ptr<TextPasteboard> pasteboard,
                                           std::function<void(const QString&)> notice,
                                           std::function<TypingSettings()> settings = {});
