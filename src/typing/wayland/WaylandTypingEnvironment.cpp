// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandTypingEnvironment.h"

#include "DataControlClipboard.h"
#include "VirtualKeyboardPoster.h"
#include "WaylandPasteboard.h"
#include "typing/TypingLog.h"
#include "typing/x11/PacedSleep.h"
#include "wayland/WaylandConnection.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {
constexpr int focusChecks = 75;
constexpr double focusPollInterval = 0.02;
constexpr double settleDelay = 0.15;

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

void waitForFocusElsewhere(CancellationPtr cancellation, TypingEnvironment::Done done)
{
    struct Loop
    {
        CancellationPtr cancellation;
        TypingEnvironment::Done done;
        int checks = 0;
    };
    auto loop = std::make_shared<Loop>(Loop{std::move(cancellation), std::move(done)});
    auto step = std::make_shared<std::function<void()>>();
    *step = [loop, weakStep = std::weak_ptr<std::function<void()>>(step)] {
        const auto self = weakStep.lock();
        if (loop->checks < focusChecks && QGuiApplication::focusWindow() != nullptr) {
            ++loop->checks;
            PacedSleep::sleepFor(focusPollInterval, loop->cancellation, [self] { (*self)(); });
            return;
        }
        loop->checks = focusChecks;
        PacedSleep::sleepFor(settleDelay, loop->cancellation, [loop] { loop->done(); });
    };
    (*step)();
}

TypingEnvironment makeWaylandTypingEnvironment(std::shared_ptr<WaylandConnection> connection,
                                               std::function<void(const QString&)> notice,
                                               std::function<TypingSettings()> settings)
{
    return makeWaylandTypingEnvironment(
        connection,
        [connection](std::shared_ptr<PacedSleep> pacing) {
            return std::make_shared<VirtualKeyboardPoster>(connection, std::move(pacing));
        },
        &WaylandAccess::accessProblem, std::move(notice), std::move(settings));
}

TypingEnvironment makeWaylandTypingEnvironment(
    std::shared_ptr<WaylandConnection> connection,
    const std::function<std::shared_ptr<KeystrokePosting>(std::shared_ptr<PacedSleep>)>& makePoster,
    std::function<QString(const WaylandConnection*, bool paste)> accessProblem,
    std::function<void(const QString&)> notice, std::function<TypingSettings()> settings)
{
    auto pacing = std::make_shared<PacedSleep>();
    std::shared_ptr<KeystrokePosting> poster = makePoster(pacing);
    auto clipboard = std::make_shared<DataControlClipboard>(connection);
    auto pasteboard = std::make_shared<WaylandPasteboard>(clipboard);
    if (!settings)
        settings = [] { return TypingSettings{}; };
    auto paste = [settings] { return settings().mode == TypingMode::paste; };

    TypingEnvironment environment;
    environment.poster = poster;
    environment.pasteboard = pasteboard;
    environment.isTrusted = [connection, paste, accessProblem] {
        return accessProblem(connection.get(), paste()).isEmpty();
    };
    environment.requestAccess = [connection, paste, notice, accessProblem] {
        const QString reason = accessProblem(connection.get(), paste());
        if (reason.isEmpty())
            return;
        if (notice)
            notice(reason);
        else
            qCWarning(lcTyping).noquote() << reason;
    };
    environment.settings = settings;
    // Our own windows (the picker) give up the keyboard before the first keystroke.
    environment.prepare = [](CancellationPtr cancellation, TypingEnvironment::Done done) {
        waitForFocusElsewhere(std::move(cancellation), std::move(done));
    };
    environment.sleep = [pacing](double seconds, CancellationPtr cancellation,
                                 TypingEnvironment::Done done) {
        pacing->sleep(seconds, std::move(cancellation), std::move(done));
    };
    return environment;
}
