// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "WaylandBackends.h"

#include "GnomeBackends.h"
#include "KdeBackends.h"

#include "hotkeys/wayland/SwayHotKeyBackend.h"
#include "hotkeys/wayland/SwayIpc.h"
#include "typing/TypingEnvironment.h"
#include "typing/TypingLog.h"
#include "typing/wayland/VirtualKeyboardPoster.h"
#include "typing/wayland/WaylandTypingEnvironment.h"
#include "wayland/WaylandConnection.h"

#include <memory>

namespace {

// Under sway a delivery belongs to the window that has the keyboard when its first keystroke is
// cleared; once sway reports another window focused, nothing more is sent and the delivery
// stops. Other wlroots compositors tell a client nothing of the focus.
void pinToSwayFocus(TypingEnvironment& environment)
{
    std::shared_ptr<SwayIpc> sway = SwayIpc::connect();
    if (!sway)
        return;
    struct Pin
    {
        std::weak_ptr<Cancellation> delivery;
        qint64 focus = -1;
    };
    auto pin = std::make_shared<Pin>();
    auto inner = environment.whenKeyboardFree;
    environment.whenKeyboardFree = [sway, pin, inner](CancellationPtr cancellation,
                                                      TypingEnvironment::Cleared done) {
        auto check = [sway, pin, cancellation, done](PostFailure reason) {
            if (reason || !cancellation)
                return done(std::move(reason));
            const std::optional<qint64> focus = sway->focusedContainer();
            if (focus && pin->delivery.lock() != cancellation) {
                *pin = Pin{cancellation, *focus};
            } else if (focus && *focus != pin->focus) {
                qCInfo(lcTyping) << "sway focused another window; the delivery stops";
                return done(TypingEnvironment::windowChanged());
            }
            done(std::nullopt);
        };
        if (inner)
            inner(std::move(cancellation), std::move(check));
        else
            check(std::nullopt);
    };
}

} // namespace

PlatformBackends waylandBackends(std::function<void(const QString& reason)> notice)
{
    std::shared_ptr<WaylandConnection> connection = WaylandConnection::open();
    if (isKdeSession(connection.get()))
        return kdeBackends(connection, notice);
    if (isGnomeSession(connection.get()))
        return gnomeBackends(connection, notice);
    PlatformBackends backends;
    auto poster = std::make_shared<std::weak_ptr<KeystrokePosting>>();
    backends.typingEnvironment = [connection, notice,
                                  poster](std::function<TypingSettings()> settings) {
        TypingEnvironment environment =
            makeWaylandTypingEnvironment(connection, notice, std::move(settings));
        *poster = environment.poster;
        pinToSwayFocus(environment);
        return environment;
    };
    // Under sway each default chord becomes a binding that runs our command line; elsewhere the
    // user binds the same commands in the compositor (README).
    backends.hotKeyBackend = []() -> std::shared_ptr<HotKeyBackend> {
        if (auto sway = SwayHotKeyBackend::create(&waylandHotKeyCommand))
            return sway;
        return std::make_shared<CompositorBindingsHotKeyBackend>();
    };
    // A delivery cut off by quitting never reaches its end: put the user's keymap back here.
    backends.windDown = [poster] {
        const std::shared_ptr<KeystrokePosting> live = poster->lock();
        if (auto* keyboard = dynamic_cast<VirtualKeyboardPoster*>(live.get()))
            keyboard->restoreKeymap();
    };
    return backends;
}

QString waylandHotKeyCommand(const Chord& chord)
{
    if (chord.modifiers != (Chord::control | Chord::alt))
        return {};
    if (chord.isSpace())
        return QStringLiteral("pick");
    if (chord.digit())
        return QStringLiteral("deliver %1").arg(chord.digit());
    return {};
}
