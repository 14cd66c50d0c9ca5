// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandTypingEnvironment.h"

#include "DataControlClipboard.h"
#include "VirtualKeyboardPoster.h"
#include "WaylandPasteboard.h"
#include "typing/core/LiveEnvironment.h"
#include "typing/core/PacedSleep.h"
#include "wayland/WaylandConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("WaylandAccess", text);
}
} // namespace

namespace WaylandAccess {
QString accessProblem(const WaylandConnection* connection, bool paste)
{
    if (!connection || !connection->isAlive())
        return tr("Keyloom has no connection to the Wayland compositor.");
    if (!connection->seat())
        return tr("The Wayland compositor offers no seat to type on.");
    if (!connection->virtualKeyboardManager())
        return tr("This Wayland compositor does not let applications type: it lacks the virtual "
                  "keyboard protocol (zwp_virtual_keyboard_manager_v1). Keyloom types on sway, "
                  "Hyprland, river, labwc and other wlroots compositors.");
    if (paste && !connection->hasDataControl())
        return tr("This Wayland compositor does not let applications set the clipboard in the "
                  "background (zwlr_data_control_manager_v1): choose typing instead of pasting "
                  "in the settings.");
    return {};
}
} // namespace WaylandAccess

TypingEnvironment makeWaylandTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                               std::function<void(const QString&)> notice,
                                               std::function<TypingSettings()> settings)
{
    auto pacing = std::make_shared<PacedSleep>();
    TypingEnvironment environment = liveTypingEnvironment(
        pacing, std::move(settings),
        [connection](bool paste) { return WaylandAccess::accessProblem(connection.get(), paste); },
        std::move(notice));
    environment.poster = std::make_shared<VirtualKeyboardPoster>(connection, pacing);
    environment.pasteboard = makeDataControlPasteboard(connection);
    // Our own windows (the picker) give up the keyboard before the first keystroke.
    environment.prepare = [](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere([] { return QGuiApplication::focusWindow() != nullptr; },
                              std::move(cancellation), std::move(done));
    };
    return environment;
}

std::shared_ptr<TextPasteboard>
makeDataControlPasteboard(std::shared_ptr<WaylandConnection> connection)
{
    return std::make_shared<WaylandPasteboard>(
        std::make_shared<DataControlClipboard>(std::move(connection)));
}
