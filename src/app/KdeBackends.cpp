// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "KdeBackends.h"

#include "hotkeys/kde/KGlobalAccelHotKeyBackend.h"
#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "typing/core/PacedSleep.h"
#include "typing/kde/KdeKeyboardLayout.h"
#include "typing/kde/KdeTypingEnvironment.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

namespace {
constexpr double heldKeysPoll = 0.02;

// Waits while the keys of a hot key may still be down: KWin's fake input shares the seat's
// keyboard state, so a key typed meanwhile would arrive as Ctrl+Alt+key.
void whenHotKeyReleased(std::shared_ptr<std::weak_ptr<KGlobalAccelHotKeyBackend>> hotKeys,
                        CancellationPtr cancellation, TypingEnvironment::Cleared done)
{
    const std::shared_ptr<KGlobalAccelHotKeyBackend> backend = hotKeys->lock();
    if (!backend || !backend->keysMayBeHeld() || (cancellation && cancellation->isCancelled())) {
        done(std::nullopt);
        return;
    }
    PacedSleep::sleepFor(heldKeysPoll, cancellation, [hotKeys, cancellation, done] {
        whenHotKeyReleased(hotKeys, cancellation, done);
    });
}
} // namespace

bool isKdeSession(const WaylandConnection* connection)
{
    if (connection && connection->fakeInput())
        return true;
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return desktops.contains(QLatin1String("KDE"), Qt::CaseInsensitive);
}

PlatformBackends kdeBackends(std::shared_ptr<WaylandConnection> connection,
                             std::function<void(const QString& reason)> notice)
{
    PlatformBackends backends;
    // Made after the typing environment, which asks it whether a hot key is still held.
    auto hotKeys = std::make_shared<std::weak_ptr<KGlobalAccelHotKeyBackend>>();
    backends.typingEnvironment = [connection, notice,
                                  hotKeys](std::function<TypingSettings()> settings) {
        auto layout = std::make_shared<KdeKeyboardLayout>();
        TypingEnvironment environment = makeKdeTypingEnvironment(
            connection, std::move(layout), makeDataControlPasteboard(connection), notice,
            std::move(settings));
        environment.whenKeyboardFree = [hotKeys](CancellationPtr cancellation,
                                                 TypingEnvironment::Cleared done) {
            whenHotKeyReleased(hotKeys, std::move(cancellation), std::move(done));
        };
        return environment;
    };
    backends.hotKeyBackend = [hotKeys]() -> std::shared_ptr<HotKeyBackend> {
        if (std::shared_ptr<KGlobalAccelHotKeyBackend> kglobalaccel =
                KGlobalAccelHotKeyBackend::create()) {
            *hotKeys = kglobalaccel;
            return kglobalaccel;
        }
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    };
    // Fake input leaves nothing pressed between keystrokes and changes no keymap: nothing to
    // put back when a delivery is cut off.
    return backends;
}
