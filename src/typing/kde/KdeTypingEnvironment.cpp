// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KdeTypingEnvironment.h"

#include "FakeInputPoster.h"
#include "KdeKeyboardLayout.h"
#include "typing/core/LiveEnvironment.h"
#include "typing/core/PacedSleep.h"
#include "wayland/WaylandConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("KdeAccess", text);
}
} // namespace

namespace KdeAccess {
QString accessProblem(const WaylandConnection* connection, bool paste)
{
    if (!connection || !connection->isAlive())
        return tr("Keyloom has no connection to the Wayland compositor.");
    if (!connection->seat())
        return tr("The Wayland compositor offers no seat to type on.");
    if (!connection->fakeInput())
        return tr("KWin lets Keyloom type only when Keyloom's desktop file (keyloom.desktop, "
                  "installed with Keyloom) names this program's full path in Exec= and holds "
                  "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Reinstall Keyloom, then "
                  "start it again.");
    if (!connection->hasDataControl())
        return paste ? tr("KWin does not let Keyloom set the clipboard in the background "
                          "(zwlr_data_control_manager_v1): choose typing instead of pasting in "
                          "the settings.")
                     : QString();
    return {};
}
} // namespace KdeAccess

TypingEnvironment makeKdeTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                           std::shared_ptr<KdeKeyboardLayout> layout,
                                           std::shared_ptr<TextPasteboard> pasteboard,
                                           std::function<void(const QString&)> notice,
                                           std::function<TypingSettings()> settings)
{
    TypingEnvironment environment = liveTypingEnvironment(
        std::make_shared<PacedSleep>(), std::move(settings),
        [connection](bool paste) { return KdeAccess::accessProblem(connection.get(), paste); },
        std::move(notice));
    environment.poster = std::make_shared<FakeInputPoster>(
        connection, [layout] { return layout ? layout->current() : 0u; });
    environment.pasteboard = std::move(pasteboard);
    // Our own windows (the picker) give up the keyboard before the first keystroke.
    environment.prepare = [](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere([] { return QGuiApplication::focusWindow() != nullptr; },
                              std::move(cancellation), std::move(done));
    };
    return environment;
}
